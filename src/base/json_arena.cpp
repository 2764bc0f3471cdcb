#include "base/json_arena.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace pemberlox {

namespace {

constexpr std::size_t kFirstChunk = 64 * 1024;
constexpr std::size_t kLargestChunk = 64 * 1024 * 1024;
// Chunks from this size on are mapped on their own, aligned for huge pages.
constexpr std::size_t kHugePage = 2 * 1024 * 1024;
constexpr std::size_t kAlign = 8;

constexpr std::size_t alignUp(std::size_t n, std::size_t a) {
  return (n + a - 1) & ~(a - 1);
}

}  // namespace

struct JsonArena::Chunk {
  Chunk* next;
  void* mapping;  // nullptr when the chunk came from malloc
  std::size_t mappedSize;
};

void JsonArena::addChunk(std::size_t atLeast) {
  if (nextSize_ == 0) nextSize_ = kFirstChunk;
  const std::size_t header = alignUp(sizeof(Chunk), kAlign);
  std::size_t size = std::max(nextSize_, alignUp(atLeast + header, kAlign));
  if (nextSize_ < kLargestChunk) nextSize_ *= 2;
  void* mapping = nullptr;
  std::size_t mappedSize = 0;
  char* base;
  if (size >= kHugePage) {
    size = alignUp(size, kHugePage);
    // One huge page more, so that the chunk can start on a huge-page boundary.
    mappedSize = size + kHugePage;
    mapping = mmap(nullptr, mappedSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) throw std::bad_alloc();
    const auto at = reinterpret_cast<std::uintptr_t>(mapping);
    base = static_cast<char*>(mapping) + (alignUp(at, kHugePage) - at);
#ifdef MADV_HUGEPAGE
    madvise(base, size, MADV_HUGEPAGE);  // only advice: failure costs speed, nothing else
#endif
  } else {
    base = static_cast<char*>(std::malloc(size));
    if (!base) throw std::bad_alloc();
  }
  Chunk* c = new (base) Chunk{chunks_, mapping, mappedSize};
  chunks_ = c;
  cur_ = base + header;
  end_ = base + size;
}

void* JsonArena::Malloc(std::size_t size) {
  if (size == 0) return nullptr;
  size = alignUp(size, kAlign);
  if (static_cast<std::size_t>(end_ - cur_) < size) addChunk(size);
  void* p = cur_;
  cur_ += size;
  return p;
}

void* JsonArena::Realloc(void* original, std::size_t originalSize, std::size_t newSize) {
  if (!original) return Malloc(newSize);
  if (newSize == 0) return nullptr;
  const std::size_t oldAligned = alignUp(originalSize, kAlign);
  const std::size_t newAligned = alignUp(newSize, kAlign);
  if (newAligned <= oldAligned) return original;
  // The block handed out last grows in place while its chunk has room.
  char* p = static_cast<char*>(original);
  if (p + oldAligned == cur_ && static_cast<std::size_t>(end_ - p) >= newAligned) {
    cur_ = p + newAligned;
    return original;
  }
  void* moved = Malloc(newSize);
  std::memcpy(moved, original, originalSize);
  return moved;
}

void JsonArena::release() {
  while (chunks_) {
    Chunk* c = chunks_;
    chunks_ = c->next;
    if (c->mapping) {
      munmap(c->mapping, c->mappedSize);
    } else {
      std::free(c);
    }
  }
  cur_ = end_ = nullptr;
}

}  // namespace pemberlox
