#include "base/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>

#include "base/files_testing.h"

namespace pemberlox {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the template has to be a writable array, not a pointer
    // to a literal.
    char tmpl[] = "/tmp/pemberlox-files-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // A failure comes back as its text in angle brackets, so a comparison that fails shows the
  // reason instead of an empty string.
  static std::string read(const std::string& p) {
    auto r = realFiles().readFile(p);
    return r ? *r : "<" + r.error().text() + ">";
  }
  // Permission bits only, with the file type masked off; 0 when stat fails, which matches none of
  // the modes expected here.
  static unsigned modeOf(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
  }

  std::string dir_;
};

TEST_F(FilesTest, WriteReadRenameSync) {
  Files& f = realFiles();
  // The umask belongs to the whole process and is subtracted from the mode given to open, so it is
  // pinned for the mode checks and put back at the end.
  const mode_t old = umask(022);
  std::string big(3 * 1024 * 1024 + 7, '\0');
  // The pattern repeats every 251 bytes, which does not divide a megabyte (the remainder is 149),
  // so a piece that is lost, repeated or swapped changes the contents.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 % 251);

  for (bool flush : {false, true}) {
    ASSERT_TRUE(f.writeFile(path("a.tmp"), big, 0644, flush));
    EXPECT_EQ(read(path("a.tmp")), big);
    EXPECT_EQ(modeOf(path("a.tmp")), 0644u);
  }
  // Truncates a longer file; an empty write gives an empty file.
  ASSERT_TRUE(f.writeFile(path("a.tmp"), "short", 0644, false));
  EXPECT_EQ(read(path("a.tmp")), "short");
  ASSERT_TRUE(f.writeFile(path("empty"), "", 0600, false));
  EXPECT_EQ(read(path("empty")), "");
  EXPECT_EQ(modeOf(path("empty")), 0600u);

  ASSERT_TRUE(f.writeFile(path("a.json"), "old", 0644, false));
  ASSERT_TRUE(f.rename(path("a.tmp"), path("a.json")));
  EXPECT_EQ(read(path("a.json")), "short");
  EXPECT_NE(access(path("a.tmp").c_str(), F_OK), 0);
  EXPECT_TRUE(f.syncDir(dir_));
  umask(old);
}

TEST_F(FilesTest, ErrorTextsCarryTheOperationPathAndErrno) {
  Files& f = realFiles();
  ASSERT_TRUE(f.writeFile(path("file"), "x", 0644, false));
  auto status = [](Result<std::string> r) -> Status {
    if (!r) return fail(r.error());
    return {};
  };
  struct Case {
    Status got;
    std::string want;
    int code;
  } cases[] = {
      {status(f.readFile(path("missing"))),
       "open " + path("missing") + ": no such file or directory", ENOENT},
      {f.writeFile(path("nodir/x.tmp"), "x", 0644, false),
       "open " + path("nodir/x.tmp") + ": no such file or directory", ENOENT},
      {f.writeFile(path("file/x.tmp"), "x", 0644, false),
       "open " + path("file/x.tmp") + ": not a directory", ENOTDIR},
      {f.rename(path("missing"), path("b")),
       "rename " + path("missing") + " " + path("b") + ": no such file or directory", ENOENT},
      {f.syncDir(path("missing")), "open " + path("missing") + ": no such file or directory",
       ENOENT},
      // Like mkdir -p, the first folder that cannot be made is named.
      {f.makeDirs(path("file/sub"), 0755), "mkdir " + path("file") + ": not a directory", ENOTDIR},
      {f.makeDirs(path("file"), 0755), "mkdir " + path("file") + ": not a directory", ENOTDIR},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.got) << c.want;
    EXPECT_EQ(c.got.error().text(), c.want);
    EXPECT_EQ(c.got.error().code(), std::error_code(c.code, std::generic_category()));
  }
  // A folder is refused, and not taken for a missing file.
  auto dirRead = f.readFile(dir_);
  ASSERT_FALSE(dirRead);
  EXPECT_EQ(dirRead.error().text(), "open " + dir_ + ": not a regular file");
  EXPECT_NE(dirRead.error().code().value(), ENOENT);
}

// Everything a reader in pieces gives, joined; or the error it stopped on.
std::string readInPieces(Files& f, const std::string& p, size_t* pieces = nullptr,
                         size_t* size = nullptr) {
  auto reader = f.openReader(p);
  if (!reader) return "<" + reader.error().text() + ">";
  if (size) *size = (*reader)->size();
  std::string all;
  for (size_t n = 0;; ++n) {
    Result<std::string_view> piece = (*reader)->next();
    if (!piece) return "<" + piece.error().text() + ">";
    // The empty piece that ends the file is not counted, and on an error the count is left
    // untouched.
    if (piece->empty()) {
      if (pieces) *pieces = n;
      return all;
    }
    // Copied at once, because the view is valid only until the following next().
    all.append(*piece);
  }
}

TEST_F(FilesTest, ReadingInPieces) {
  std::string big(3 * 1024 * 1024 + 7, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 % 251);
  ASSERT_TRUE(realFiles().writeFile(path("big"), big, 0644, false));
  ASSERT_TRUE(realFiles().writeFile(path("empty"), "", 0644, false));

  // The real files come a megabyte at a time; a Files that only knows
  // readFile (a test's) hands the whole file over as one piece.
  FaultyFiles wrapped;
  size_t pieces = 0, size = 0;
  EXPECT_TRUE(readInPieces(realFiles(), path("big"), &pieces, &size) == big);
  EXPECT_EQ(pieces, 4u);
  EXPECT_EQ(size, big.size());
  EXPECT_TRUE(readInPieces(wrapped, path("big"), &pieces, &size) == big);
  EXPECT_EQ(pieces, 1u);
  EXPECT_EQ(size, big.size());

  for (Files* f : {&realFiles(), static_cast<Files*>(&wrapped)}) {
    EXPECT_EQ(readInPieces(*f, path("empty"), &pieces), "");
    EXPECT_EQ(pieces, 0u);
    // Errors as readFile gives them: a missing file is ENOENT, a folder is refused.
    auto missing = f->openReader(path("missing"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "open " + path("missing") + ": no such file or directory");
    EXPECT_EQ(missing.error().code().value(), ENOENT);
    EXPECT_EQ(readInPieces(*f, dir_), "<open " + dir_ + ": not a regular file>");
  }
}

// Only regular files are read: a device that never ends would fill the
// memory, a pipe would wait for a writer, so each is refused at once, from
// what the opened descriptor is. A link to a regular file reads as the file.
TEST_F(FilesTest, ReadsOnlyRegularFilesOfAtMostTheLimit) {
  ASSERT_TRUE(realFiles().writeFile(path("file"), "contents", 0644, false));
  ASSERT_EQ(::symlink(path("file").c_str(), path("link").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/zero", path("zero").c_str()), 0);
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
  // A sparse file one byte over the limit takes no room on the disk.
  {
    const int fd = ::open(path("huge").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kMaxReadBytes) + 1), 0);
    ::close(fd);
  }
  FaultyFiles wrapped;  // reads through readFile alone
  struct Case {
    std::string name, want;
    Error::Kind kind;
  } cases[] = {
      {"file", "contents", Error::Kind::kOther},
      {"link", "contents", Error::Kind::kOther},
      {"zero", "<open " + path("zero") + ": not a regular file>", Error::Kind::kInvalid},
      {"fifo", "<open " + path("fifo") + ": not a regular file>", Error::Kind::kInvalid},
      {"huge", "<read " + path("huge") + ": larger than 2 GiB>", Error::Kind::kTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (Files* f : {&realFiles(), static_cast<Files*>(&wrapped)}) {
      // Run aside, so that a read that waits fails the test instead of hanging it.
      auto whole = std::async(std::launch::async, [&] { return f->readFile(path(c.name)); });
      auto pieces = std::async(std::launch::async, [&] { return readInPieces(*f, path(c.name)); });
      const bool done = whole.wait_for(std::chrono::seconds(5)) == std::future_status::ready &&
                        pieces.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
      if (!done) {
        ADD_FAILURE() << "the read waited";
        const int writer = ::open(path(c.name).c_str(), O_WRONLY | O_NONBLOCK);  // lets it go
        if (writer >= 0) ::close(writer);
      }
      Result<std::string> got = whole.get();
      EXPECT_EQ(got ? *got : "<" + got.error().text() + ">", c.want);
      if (!got) {
        EXPECT_EQ(got.error().kind(), c.kind);
      }
      EXPECT_EQ(pieces.get(), c.want);
    }
  }
}

TEST_F(FilesTest, MakeDirs) {
  Files& f = realFiles();
  const mode_t old = umask(022);
  // The trailing slash is skipped and the double one counts as a single separator, so the parent
  // of "a/b//c/" is "a/b", made first along with "a".
  ASSERT_TRUE(f.makeDirs(path("a/b//c/"), 0755));
  EXPECT_EQ(modeOf(path("a/b/c")), 0755u);
  EXPECT_TRUE(f.makeDirs(path("a/b"), 0755));  // already there
  EXPECT_TRUE(f.makeDirs(dir_, 0755));
  umask(old);
}

TEST_F(FilesTest, FaultyFilesFailsWhatItIsTold) {
  FaultyFiles ff;
  // No faults: everything passes through.
  ASSERT_TRUE(ff.writeFile(path("leads.json"), "old contents", 0644, false));

  // Only the first 4 of the 12 bytes of "new contents" will be written.
  ff.failWritesAfter(4);
  Status w = ff.writeFile(path("leads.json.tmp"), "new contents", 0644, true);
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error().text(), "write " + path("leads.json.tmp") + ": no space left on device");
  EXPECT_EQ(w.error().code().value(), ENOSPC);
  EXPECT_EQ(read(path("leads.json.tmp")), "new ");  // the partial file stays
  // Data that fits under the limit is written whole.
  EXPECT_TRUE(ff.writeFile(path("small"), "tiny", 0644, false));

  ff.failRenames(EXDEV);
  Status r = ff.rename(path("leads.json.tmp"), path("leads.json"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code().value(), EXDEV);
  EXPECT_EQ(read(path("leads.json")), "old contents");  // nothing moved

  ff.failSyncDir();
  EXPECT_EQ(ff.syncDir(dir_).error().code().value(), EIO);

  // The filter limits every fault to matching paths.
  ff.onlyPathsContaining("backup");
  // Longer than the limit of 4, which is still set, but the path does not contain "backup".
  EXPECT_TRUE(ff.writeFile(path("leads.json.tmp"), "new contents", 0644, false));
  EXPECT_TRUE(ff.rename(path("leads.json.tmp"), path("leads.json")));
  EXPECT_FALSE(ff.writeFile(path("leads.backup.json"), "new contents", 0644, false));
  EXPECT_TRUE(ff.syncDir(dir_));

  ff.heal();
  EXPECT_TRUE(ff.writeFile(path("leads.backup.json"), "new contents", 0644, false));
  EXPECT_EQ(read(path("leads.backup.json")), "new contents");
  // Failed calls count too: four writes succeeded and two were cut short. Likewise one of the two
  // renames and one of the two folder syncs failed.
  EXPECT_EQ(ff.writes(), 6);
  EXPECT_EQ(ff.renames(), 2);
  EXPECT_EQ(ff.dirSyncs(), 2);

  // Errors of the wrapped files come through unchanged.
  EXPECT_EQ(ff.readFile(path("missing")).error().code().value(), ENOENT);
}

}  // namespace
}  // namespace pemberlox
