#include "outreach/export_file.h"

#include <filesystem>
#include <system_error>

#include "base/ids.h"

namespace pemberlox {
namespace {

constexpr unsigned kDirMode = 0755;
constexpr unsigned kFileMode = 0644;
// A clash of random temporary names is next to impossible; a few more tries
// only cover a name left behind by a crash in the same instant.
constexpr int kCreateAttempts = 4;

std::string joinPath(const std::string& dir, std::string_view name) {
  return (std::filesystem::path(dir) / name).string();
}

// A name beside the target that file managers hide and no other export uses.
std::string tempName(const std::string& name) {
  return "." + name + "." + newID() + ".tmp";
}

}  // namespace

Result<std::string> writeExportFile(Files& files, const std::string& folder,
                                    const std::string& name, std::string_view data) {
  if (Status s = files.makeDirs(folder, kDirMode); !s) return fail(s.error());
  std::string tmp;
  Result<int> fd = fail("no attempt");
  for (int i = 0; i < kCreateAttempts; ++i) {
    tmp = joinPath(folder, tempName(name));
    fd = files.createNewFile(tmp, kFileMode);
    if (fd || fd.error().code() != std::errc::file_exists) break;
  }
  if (!fd) return fail(Error::user(std::string(kCouldNotSaveTo) + folder, Error::Kind::kFile));

  // Flushed before the rename, so that a power cut cannot leave an empty file
  // in place of an earlier export.
  Status done = files.writeAndClose(*fd, tmp, data, /*flush=*/true);
  std::string target = joinPath(folder, name);
  if (done) done = files.rename(tmp, target);
  if (!done) {
    (void)files.removeFile(tmp);
    return fail(done.error());
  }
  return target;
}

}  // namespace pemberlox
