// PieceQueue: hands pieces of bytes from one thread that makes them to one
// thread that uses them (an encoder and the writer of a file), so that both
// work at once. At most `depth` pieces wait; the maker blocks beyond that, so
// the memory in flight stays a few pieces however long the whole is. Pieces
// go back to the maker for reuse once used. Safe for one maker and one user.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pemberlox {

class PieceQueue {
 public:
  explicit PieceQueue(std::size_t depth) : depth_(depth) {}
  PieceQueue(const PieceQueue&) = delete;
  PieceQueue& operator=(const PieceQueue&) = delete;

  // Maker: queues the bytes of `piece` and leaves an empty buffer in it (a
  // used one, with its memory, when there is one). False once the user has
  // stopped: the bytes are dropped then.
  bool send(std::string& piece);
  // Maker: no more pieces come; next() gives the end.
  void finish();
  // Maker: the whole is not to be used; next() gives nullopt.
  void abandon();

  // User: the next piece, valid until the next call; an empty view at the end,
  // nullopt when the maker abandoned the whole.
  std::optional<std::string_view> next();
  // User: takes no more pieces; send() refuses from now on.
  void stop();

 private:
  const std::size_t depth_;
  std::mutex mu_;
  std::condition_variable changed_;
  std::deque<std::string> queued_;  // guarded by mu_
  std::vector<std::string> spare_;  // guarded by mu_; used pieces for the maker
  std::string current_;             // the user's piece; only the user touches it
  bool finished_ = false;           // guarded by mu_
  bool abandoned_ = false;          // guarded by mu_
  bool stopped_ = false;            // guarded by mu_
};

}  // namespace pemberlox
