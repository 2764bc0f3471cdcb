#include "base/json_arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace pemberlox {
namespace {

TEST(JsonArenaTest, BlocksStayApartAndKeepTheirContents) {
  JsonArena arena;
  EXPECT_EQ(arena.Malloc(0), nullptr);
  std::vector<std::pair<char*, size_t>> blocks;
  // Sizes that cross the first chunks, the huge-page chunks and one block
  // larger than the largest chunk.
  for (size_t size : {1, 7, 8, 100, 70000, 200000, 3 << 20, 70 << 20, 5}) {
    auto* p = static_cast<char*>(arena.Malloc(size));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
    std::memset(p, static_cast<int>(blocks.size() + 1), size);
    blocks.emplace_back(p, size);
  }
  // The last block grows in place; an older one moves and keeps its bytes.
  auto [last, lastSize] = blocks.back();
  EXPECT_EQ(arena.Realloc(last, lastSize, 64), last);
  auto* moved = static_cast<char*>(arena.Realloc(blocks[2].first, blocks[2].second, 1000));
  EXPECT_NE(moved, blocks[2].first);
  EXPECT_EQ(moved[0], 3);
  EXPECT_EQ(moved[7], 3);
  EXPECT_EQ(arena.Realloc(moved, 1000, 10), moved);
  for (size_t i = 0; i + 1 < blocks.size(); ++i) {
    auto [p, size] = blocks[i];
    EXPECT_EQ(p[0], static_cast<char>(i + 1));
    EXPECT_EQ(p[size - 1], static_cast<char>(i + 1));
  }
}

}  // namespace
}  // namespace pemberlox
