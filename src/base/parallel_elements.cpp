#include "base/parallel_elements.h"

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "base/piece_queue.h"

namespace pemberlox {

namespace {

// Elements per block: a few hundred kilobytes of a lead list, enough that
// handing a block over costs little next to encoding it.
constexpr std::size_t kBlockElements = 256;
// Blocks the helper may have finished ahead of this thread.
constexpr std::size_t kBlocksAhead = 2;

void writeBlock(JsonWriter& w, std::size_t block, std::size_t count,
                const std::function<void(JsonWriter&, std::size_t)>& element) {
  const std::size_t end = std::min(count, (block + 1) * kBlockElements);
  for (std::size_t i = block * kBlockElements; i < end; ++i) element(w, i);
}

}  // namespace

void writeElementsInParallel(JsonWriter& w, std::size_t count,
                             const std::function<void(JsonWriter&, std::size_t)>& element) {
  // Block 0 first, so that the helper's blocks continue an array with elements.
  writeBlock(w, 0, count, element);
  const std::size_t blocks = (count + kBlockElements - 1) / kBlockElements;
  if (blocks < 2) return;

  PieceQueue odd(kBlocksAhead);
  std::optional<Error> helperError;
  std::thread helper;
  try {
    helper = std::thread([&] {
      std::string buf;
      JsonWriter hw = w.continuation(buf);
      for (std::size_t b = 1; b < blocks; b += 2) {
        writeBlock(hw, b, count, element);
        if (!odd.send(buf)) break;  // this thread stopped taking blocks
      }
      helperError = hw.error();
      odd.finish();
    });
  } catch (const std::system_error&) {
    for (std::size_t b = 1; b < blocks; ++b) writeBlock(w, b, count, element);
    return;
  }

  for (std::size_t b = 1; b < blocks; b += 2) {
    const std::optional<std::string_view> piece = odd.next();
    w.splice(piece.value_or(std::string_view()), std::nullopt);
    if (b + 1 < blocks) writeBlock(w, b + 1, count, element);
  }
  odd.stop();
  helper.join();
  w.splice({}, helperError);
}

}  // namespace pemberlox
