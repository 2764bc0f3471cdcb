/*
 * Moves string buffers in a circle: send() trades a filled one for an empty one, and next() gives
 * back the piece it last handed out as a spare before it waits; both sides sleep on one condition
 * variable, hence notify_all, with each waiter testing its own condition.
 */
#include "base/piece_queue.h"

#include <utility>

namespace pemberlox {

bool PieceQueue::send(std::string& piece) {
  if (piece.empty()) return true;  // an empty piece would read as the end
  std::unique_lock lock(mu_);
  changed_.wait(lock, [&] { return stopped_ || queued_.size() < depth_; });
  if (stopped_) {
    piece.clear();
    return false;
  }
  queued_.push_back(std::move(piece));
  if (spare_.empty()) {
    piece = std::string();
  } else {
    piece = std::move(spare_.back());
    spare_.pop_back();
  }
  piece.clear();
  changed_.notify_all();
  return true;
}

void PieceQueue::finish() {
  std::lock_guard lock(mu_);
  finished_ = true;
  changed_.notify_all();
}

void PieceQueue::abandon() {
  std::lock_guard lock(mu_);
  abandoned_ = true;
  changed_.notify_all();
}

std::optional<std::string_view> PieceQueue::next() {
  std::unique_lock lock(mu_);
  if (current_.capacity() > 0) spare_.push_back(std::move(current_));
  current_ = std::string();
  changed_.wait(lock, [&] { return abandoned_ || finished_ || !queued_.empty(); });
  // Tested before the queue: abandon() discards pieces still waiting, while after finish() they
  // are handed out first.
  if (abandoned_) return std::nullopt;
  if (queued_.empty()) return std::string_view();
  current_ = std::move(queued_.front());
  queued_.pop_front();
  changed_.notify_all();
  return std::string_view(current_);
}

void PieceQueue::stop() {
  std::lock_guard lock(mu_);
  stopped_ = true;
  changed_.notify_all();
}

}  // namespace pemberlox
