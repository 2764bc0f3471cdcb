// The memory RapidJSON documents are read into (JsonArena), and the document
// and value types built on it. An arena, like its document, belongs to one
// thread at a time.
#pragma once

#include <rapidjson/document.h>

#include <cstddef>

namespace pemberlox {

// RapidJSON's allocator for documents: memory is handed out from chunks that
// double in size (64 KiB up to 64 MiB) and is given back only when the
// document goes. Large chunks are asked for as huge pages where the system
// offers them: a 135 MiB data file otherwise spends much of its load time in
// page faults.
class JsonArena {
 public:
  static const bool kNeedFree = false;

  JsonArena() = default;
  JsonArena(const JsonArena&) = delete;
  JsonArena& operator=(const JsonArena&) = delete;
  ~JsonArena() { release(); }

  void* Malloc(std::size_t size);
  void* Realloc(void* original, std::size_t originalSize, std::size_t newSize);
  static void Free(void*) {}

 private:
  struct Chunk;
  void addChunk(std::size_t atLeast);
  void release();

  Chunk* chunks_ = nullptr;  // newest first
  char* cur_ = nullptr;      // free space of the newest chunk: [cur_, end_)
  char* end_ = nullptr;
  std::size_t nextSize_ = 0;
};

using JsonDocument = rapidjson::GenericDocument<rapidjson::UTF8<>, JsonArena>;
using JsonValue = JsonDocument::ValueType;

}  // namespace pemberlox
