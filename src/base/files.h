// Files: the few file operations that saving data and writing exports need,
// behind one interface so that a test can make them fail (a full disk, a
// failed rename) and show what the program does then. Files itself is the
// real implementation on the operating system; FaultyFiles (files_testing.h)
// is the test double. Errors read like "open /x/leads.json.tmp: <reason>" and
// carry the errno in Error::code(). The real implementation keeps no state and
// may be used from any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace pemberlox {

// A file being read in pieces (Files::openReader).
class FileReader {
 public:
  virtual ~FileReader() = default;
  // The file's size when it was opened (a hint: it may change meanwhile).
  virtual std::size_t size() const = 0;
  // The next piece, valid until the next call; an empty one at the end.
  virtual Result<std::string_view> next() = 0;
};

// The largest file readFile and openReader take in.
inline constexpr std::size_t kMaxReadBytes = std::size_t{2} << 30;

class Files {
 public:
  virtual ~Files() = default;

  // The whole file. Error::code() is ENOENT when it is missing. Only a
  // regular file is read, a link to one included: anything else (a folder,
  // a device such as /dev/zero that never ends, a pipe that would wait for a
  // writer) fails at once with an error of kind kInvalid, without waiting to
  // open it. A file of more than kMaxReadBytes, or one that grows past that
  // while it is read, fails with one of kind kTooLarge.
  virtual Result<std::string> readFile(const std::string& path);
  // The file opened for reading in pieces, for one too large to hold whole
  // next to what it is read into; refusals and errors as readFile gives
  // them. Here the whole file is read at once through readFile and handed
  // over as one piece, so that a Files which overrides readFile alone is
  // read through it; the real file system reads a megabyte at a time.
  virtual Result<std::unique_ptr<FileReader>> openReader(const std::string& path);
  // Creates or truncates `path` with `mode` (less the umask), writes all of
  // `data` (retrying short writes and EINTR), and when `flush` is set makes it
  // durable (fsync) before closing. A failure leaves a partial file.
  virtual Status writeFile(const std::string& path, std::string_view data, unsigned mode,
                           bool flush);
  // The pieces `next` gives, one after another: the file's bytes as writeFile
  // would write them, for a writer that makes them while they are written.
  // An empty piece ends the file; nullopt abandons it with ECANCELED
  // ("write <path>: operation canceled"), leaving a partial file. Here the
  // pieces are gathered and handed to writeFile, so that a Files which
  // overrides writeFile alone sees the whole file; the real file system
  // writes each piece as it comes.
  using NextPiece = std::function<std::optional<std::string_view>()>;
  virtual Status writeFilePieces(const std::string& path, const NextPiece& next, unsigned mode,
                                 bool flush);
  // Renames `from` over `to`, replacing it.
  virtual Status rename(const std::string& from, const std::string& to);
  // Removes the file; one that is not there counts as removed.
  virtual Status removeFile(const std::string& path);
  // Makes a folder's entries (a rename into it) durable.
  virtual Status syncDir(const std::string& dir);
  // Creates `path` and the folders above it that are missing, like mkdir -p;
  // a folder that already exists is fine.
  virtual Status makeDirs(const std::string& path, unsigned mode);
  // Creates `path` as a new, empty file open for writing, with `mode` (less
  // the umask); fails with EEXIST when anything has that name already, a link
  // included, which is never followed. The descriptor goes to writeAndClose.
  virtual Result<int> createNewFile(const std::string& path, unsigned mode);
  // Writes all of `data` to `fd` (named `path` in errors), makes it durable
  // when `flush` is set, and closes it on every path.
  virtual Status writeAndClose(int fd, const std::string& path, std::string_view data, bool flush);
};

// The process's real file system.
Files& realFiles();

}  // namespace pemberlox
