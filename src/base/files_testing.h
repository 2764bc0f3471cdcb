// FaultyFiles: a Files for tests that passes every call on to another Files
// (the real one by default) and fails the calls it was told to fail, the way
// a full disk, a rename across file systems or a folder that cannot be synced
// would. Faults stay until heal(); a path filter limits them to matching
// paths. All members lock one mutex, so tests may use it from several threads.
#pragma once

#include <cerrno>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/files.h"

namespace pemberlox {

class FaultyFiles : public Files {
 public:
  explicit FaultyFiles(Files& inner = realFiles()) : inner_(inner) {}

  // writeFile, writeFilePieces and writeAndClose write only the first `n`
  // bytes of their data, then fail with ENOSPC ("write <path>: no space left on device"), leaving
  // the partial file.
  void failWritesAfter(std::size_t n) {
    std::lock_guard lock(mu_);
    writeLimit_ = n;
  }
  // rename fails with `err` (EXDEV, EACCES, ...) and moves nothing.
  void failRenames(int err) {
    std::lock_guard lock(mu_);
    renameErr_ = err;
  }
  // createNewFile fails with `err` and creates nothing.
  void failCreates(int err) {
    std::lock_guard lock(mu_);
    createErr_ = err;
  }
  // syncDir fails with `err`.
  void failSyncDir(int err = EIO) {
    std::lock_guard lock(mu_);
    syncDirErr_ = err;
  }
  // Faults apply only to paths that contain `part` (for rename, either path);
  // empty means every path.
  void onlyPathsContaining(std::string part) {
    std::lock_guard lock(mu_);
    filter_ = std::move(part);
  }
  // Clears every fault and the filter.
  void heal() {
    std::lock_guard lock(mu_);
    writeLimit_.reset();
    renameErr_ = syncDirErr_ = createErr_ = 0;
    filter_.clear();
  }

  // Calls seen so far, failed ones included.
  int writes() const {
    std::lock_guard lock(mu_);
    return writes_;
  }
  int renames() const {
    std::lock_guard lock(mu_);
    return renames_;
  }
  int dirSyncs() const {
    std::lock_guard lock(mu_);
    return dirSyncs_;
  }

  Result<std::string> readFile(const std::string& path) override { return inner_.readFile(path); }

  Status writeFile(const std::string& path, std::string_view data, unsigned mode,
                   bool flush) override {
    std::optional<std::size_t> limit;
    {
      std::lock_guard lock(mu_);
      ++writes_;
      if (matches(path)) limit = writeLimit_;
    }
    if (!limit || *limit >= data.size()) return inner_.writeFile(path, data, mode, flush);
    if (Status s = inner_.writeFile(path, data.substr(0, *limit), mode, false); !s) return s;
    return fail(Error::fromErrno("write " + path, ENOSPC));
  }

  Status writeFilePieces(const std::string& path, const NextPiece& next, unsigned mode,
                         bool flush) override {
    std::optional<std::size_t> limit;
    {
      std::lock_guard lock(mu_);
      ++writes_;
      if (matches(path)) limit = writeLimit_;
    }
    if (!limit) return inner_.writeFilePieces(path, next, mode, flush);
    // The pieces up to the limit reach the file, then the file ends there.
    std::size_t left = *limit;
    bool cut = false;
    const NextPiece limited = [&]() -> std::optional<std::string_view> {
      if (cut) return std::string_view();
      std::optional<std::string_view> piece = next();
      if (!piece || piece->size() <= left) {
        if (piece) left -= piece->size();
        return piece;
      }
      cut = true;
      return piece->substr(0, std::exchange(left, 0));
    };
    if (Status s = inner_.writeFilePieces(path, limited, mode, flush); !s) return s;
    if (cut) return fail(Error::fromErrno("write " + path, ENOSPC));
    return {};
  }

  Result<int> createNewFile(const std::string& path, unsigned mode) override {
    int err = 0;
    {
      std::lock_guard lock(mu_);
      if (matches(path)) err = createErr_;
    }
    if (err != 0) return fail(Error::fromErrno("open " + path, err));
    return inner_.createNewFile(path, mode);
  }

  Status writeAndClose(int fd, const std::string& path, std::string_view data,
                       bool flush) override {
    std::optional<std::size_t> limit;
    {
      std::lock_guard lock(mu_);
      ++writes_;
      if (matches(path)) limit = writeLimit_;
    }
    if (!limit || *limit >= data.size()) return inner_.writeAndClose(fd, path, data, flush);
    if (Status s = inner_.writeAndClose(fd, path, data.substr(0, *limit), false); !s) return s;
    return fail(Error::fromErrno("write " + path, ENOSPC));
  }

  Status removeFile(const std::string& path) override { return inner_.removeFile(path); }

  Status rename(const std::string& from, const std::string& to) override {
    int err = 0;
    {
      std::lock_guard lock(mu_);
      ++renames_;
      if (matches(from) || matches(to)) err = renameErr_;
    }
    if (err != 0) return fail(Error::fromErrno("rename " + from + " " + to, err));
    return inner_.rename(from, to);
  }

  Status syncDir(const std::string& dir) override {
    int err = 0;
    {
      std::lock_guard lock(mu_);
      ++dirSyncs_;
      if (matches(dir)) err = syncDirErr_;
    }
    if (err != 0) return fail(Error::fromErrno("sync " + dir, err));
    return inner_.syncDir(dir);
  }

  Status makeDirs(const std::string& path, unsigned mode) override {
    return inner_.makeDirs(path, mode);
  }

 private:
  // Requires: mu_ held.
  bool matches(const std::string& path) const {
    return filter_.empty() || path.find(filter_) != std::string::npos;
  }

  Files& inner_;
  mutable std::mutex mu_;
  std::optional<std::size_t> writeLimit_;
  int renameErr_ = 0;
  int syncDirErr_ = 0;
  int createErr_ = 0;
  std::string filter_;
  int writes_ = 0;
  int renames_ = 0;
  int dirSyncs_ = 0;
};

}  // namespace pemberlox
