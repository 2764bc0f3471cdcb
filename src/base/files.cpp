#include "base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

namespace pemberlox {

namespace {

// Linux moves at most this much in one read or write call.
constexpr std::size_t kMaxIO = 0x7ffff000;
// Extra room when a file grows while it is read.
constexpr std::size_t kReadStep = 64 * 1024;
// A file written in pieces to be flushed has its disk writes started each
// time this much more of it is written.
constexpr off_t kEarlyWriteback = 8 << 20;

Error osError(const char* op, const std::string& path, int err) {
  return Error::fromErrno(std::string(op) + " " + path, err);
}

// Closes `fd` keeping errno of an earlier failure intact.
void closeQuietly(int fd) {
  const int saved = errno;
  ::close(fd);
  errno = saved;
}

Error tooLarge(const std::string& path) {
  return Error("read " + path + ": larger than 2 GiB", Error::Kind::kTooLarge);
}

// Opens `path` for reading when it is a regular file of at most
// kMaxReadBytes, giving its size. The type is told from the opened
// descriptor, so a name swapped between a look and the open cannot slip
// anything else in; opening does not wait, so a pipe is refused, not waited
// on, and the flag is taken off again for the reads.
Result<int> openRegular(const std::string& path, std::size_t& size) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(osError("open", path, errno));
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return fail(osError("stat", path, err));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(Error("open " + path + ": not a regular file", Error::Kind::kInvalid));
  }
  if (st.st_size > static_cast<off_t>(kMaxReadBytes)) {
    ::close(fd);
    return fail(tooLarge(path));
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  size = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
  return fd;
}

}  // namespace

Result<std::string> Files::readFile(const std::string& path) {
  std::size_t expected = 0;
  Result<int> opened = openRegular(path, expected);
  if (!opened) return fail(opened.error());
  const int fd = *opened;

  std::string out;
  std::size_t used = 0;
  int err = 0;
  // The buffer is filled by read() directly: no zero-filling of a large file first.
  std::size_t capacity = expected + 1;  // one more byte shows the end without another call
  for (;;) {
    if (used == capacity) {
      capacity = std::min(capacity + std::max(kReadStep, capacity / 2), kMaxReadBytes + 1);
    }
    bool atEnd = false;
    out.resize_and_overwrite(capacity, [&](char* buf, std::size_t) {
      while (used < capacity) {
        const ssize_t n = ::read(fd, buf + used, std::min(capacity - used, kMaxIO));
        if (n < 0) {
          if (errno == EINTR) continue;
          err = errno;
          break;
        }
        if (n == 0) {
          atEnd = true;
          break;
        }
        used += static_cast<std::size_t>(n);
      }
      return used;
    });
    if (err != 0 || atEnd || used > kMaxReadBytes) break;
  }
  ::close(fd);
  if (err != 0) return fail(osError("read", path, err));
  if (used > kMaxReadBytes) return fail(tooLarge(path));
  return out;
}

namespace {

// Writes all of `data` to `fd`; on a failure closes it and gives the error.
Status writeSome(int fd, const std::string& path, std::string_view data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, std::min(data.size() - done, kMaxIO));
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      closeQuietly(fd);
      return fail(osError("write", path, err));
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// Flushes `fd` when asked and closes it.
Status flushAndClose(int fd, const std::string& path, bool flush) {
  if (flush && ::fsync(fd) != 0) {
    const int err = errno;
    closeQuietly(fd);
    return fail(osError("sync", path, err));
  }
  // A failing close can be the first sign of a failed write (NFS, quotas).
  if (::close(fd) != 0 && errno != EINTR) return fail(osError("close", path, errno));
  return {};
}

// Writes all of `data` to `fd`, flushes when asked, and closes it.
Status writeAll(int fd, const std::string& path, std::string_view data, bool flush) {
  if (Status s = writeSome(fd, path, data); !s) return s;
  return flushAndClose(fd, path, flush);
}

int openForWriting(const std::string& path, unsigned mode) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
}

// The whole file, read before, handed over as one piece.
class WholeFileReader final : public FileReader {
 public:
  explicit WholeFileReader(std::string bytes) : bytes_(std::move(bytes)) {}
  std::size_t size() const override { return bytes_.size(); }
  Result<std::string_view> next() override {
    if (given_) return std::string_view();
    given_ = true;
    return std::string_view(bytes_);
  }

 private:
  std::string bytes_;
  bool given_ = false;
};

// A file read from its descriptor a piece at a time into one buffer.
class PieceReader final : public FileReader {
 public:
  PieceReader(int fd, std::string path, std::size_t size)
      : fd_(fd), path_(std::move(path)), size_(size), buffer_(new char[kReadPiece]) {}
  ~PieceReader() override { ::close(fd_); }
  PieceReader(const PieceReader&) = delete;
  PieceReader& operator=(const PieceReader&) = delete;

  std::size_t size() const override { return size_; }
  Result<std::string_view> next() override {
    for (;;) {
      const ssize_t n = ::read(fd_, buffer_.get(), kReadPiece);
      if (n >= 0) {
        read_ += static_cast<std::size_t>(n);
        if (read_ > kMaxReadBytes) return fail(tooLarge(path_));
        return std::string_view(buffer_.get(), static_cast<std::size_t>(n));
      }
      if (errno != EINTR) return fail(osError("read", path_, errno));
    }
  }

 private:
  static constexpr std::size_t kReadPiece = 1 << 20;
  const int fd_;
  const std::string path_;
  const std::size_t size_;
  std::unique_ptr<char[]> buffer_;
  std::size_t read_ = 0;
};

// The process's file system, reading and writing pieces as they come.
class OsFiles final : public Files {
 public:
  Result<std::unique_ptr<FileReader>> openReader(const std::string& path) override {
    std::size_t size = 0;
    Result<int> fd = openRegular(path, size);
    if (!fd) return fail(fd.error());
    return std::unique_ptr<FileReader>(std::make_unique<PieceReader>(*fd, path, size));
  }

  Status writeFilePieces(const std::string& path, const NextPiece& next, unsigned mode,
                         bool flush) override {
    const int fd = openForWriting(path, mode);
    if (fd < 0) return fail(osError("open", path, errno));
    off_t written = 0, started = 0;
    for (;;) {
      const std::optional<std::string_view> piece = next();
      if (!piece) {
        closeQuietly(fd);
        return fail(osError("write", path, ECANCELED));
      }
      if (piece->empty()) break;
      if (Status s = writeSome(fd, path, *piece); !s) return s;
      written += static_cast<off_t>(piece->size());
      if (flush && written - started >= kEarlyWriteback) {
        // Starts the disk writes of what is written so far without waiting
        // for them, so that the flush at the end waits for the last part
        // only. Its failures are the flush's to report.
        (void)::sync_file_range(fd, started, written - started, SYNC_FILE_RANGE_WRITE);
        started = written;
      }
    }
    return flushAndClose(fd, path, flush);
  }
};

}  // namespace

Result<std::unique_ptr<FileReader>> Files::openReader(const std::string& path) {
  Result<std::string> bytes = readFile(path);
  if (!bytes) return fail(bytes.error());
  return std::unique_ptr<FileReader>(std::make_unique<WholeFileReader>(std::move(*bytes)));
}

Status Files::writeFile(const std::string& path, std::string_view data, unsigned mode, bool flush) {
  const int fd = openForWriting(path, mode);
  if (fd < 0) return fail(osError("open", path, errno));
  return writeAll(fd, path, data, flush);
}

Status Files::writeFilePieces(const std::string& path, const NextPiece& next, unsigned mode,
                              bool flush) {
  std::string whole;
  for (;;) {
    const std::optional<std::string_view> piece = next();
    if (!piece) return fail(osError("write", path, ECANCELED));
    if (piece->empty()) break;
    whole.append(*piece);
  }
  return writeFile(path, whole, mode, flush);
}

Result<int> Files::createNewFile(const std::string& path, unsigned mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        static_cast<mode_t>(mode));
  if (fd < 0) return fail(osError("open", path, errno));
  return fd;
}

Status Files::writeAndClose(int fd, const std::string& path, std::string_view data, bool flush) {
  return writeAll(fd, path, data, flush);
}

Status Files::rename(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    return fail(Error::fromErrno("rename " + from + " " + to, errno));
  }
  return {};
}

Status Files::removeFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return fail(osError("remove", path, errno));
  return {};
}

Status Files::syncDir(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(osError("open", dir, errno));
  if (::fsync(fd) != 0) {
    const int err = errno;
    closeQuietly(fd);
    return fail(osError("sync", dir, err));
  }
  ::close(fd);
  return {};
}

Status Files::makeDirs(const std::string& path, unsigned mode) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return fail(osError("mkdir", path, ENOTDIR));
  }
  // Make the parent first ("a/b/" and "a//b" have the parent "a").
  std::size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  std::size_t slash = path.rfind('/', end - 1);
  if (slash != std::string::npos && slash > 0) {
    std::size_t parentEnd = slash;
    while (parentEnd > 1 && path[parentEnd - 1] == '/') --parentEnd;
    if (Status s = makeDirs(path.substr(0, parentEnd), mode); !s) return s;
  }
  if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0) {
    const int err = errno;
    // Another process may have made it meanwhile.
    if (err == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
    return fail(osError("mkdir", path, err));
  }
  return {};
}

Files& realFiles() {
  static OsFiles files;
  return files;
}

}  // namespace pemberlox
