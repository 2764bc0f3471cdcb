#include "store/store.h"

#include <time.h>

#include <filesystem>
#include <utility>

#include "base/json_writer.h"
#include "store/confidence.h"
#include "store/records_json.h"
#include "store/templates.h"

namespace pemberlox {

namespace {

constexpr std::string_view kFileName = "leads.json";
constexpr std::string_view kBackupName = "leads.backup.json";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::string_view kBrokenSuffix = ".broken-";
constexpr unsigned kDirMode = 0755;
constexpr unsigned kFileMode = 0644;
constexpr int64_t kNewFileVersion = 1;
constexpr int64_t kDefaultCount = 20;
constexpr std::string_view kDefaultSource = "google";
// The encoding buffer is made this fraction larger than the last document.
constexpr size_t kGrowthRoomDivisor = 8;

std::string joinPath(const std::string& dir, std::string_view name) {
  return (std::filesystem::path(dir) / name).string();
}

// Local date and time as "YYYYMMDD-HHMMSS", the suffix of a salvage copy.
std::string salvageStamp() {
  const time_t now = time(nullptr);
  struct tm tm {};
  localtime_r(&now, &tm);
  char buf[32];
  strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

void fillDefaults(DataFile& d) {
  Settings& s = d.settings;
  // `searches` needs no default: missing or null already reads as an empty map.
  if (s.defaultCount == 0) s.defaultCount = kDefaultCount;
  if (s.defaultSource.empty()) s.defaultSource = kDefaultSource;
  if (s.emailSubject.empty() && s.emailBody.empty()) {
    s.emailSubject = kDefaultSubject;
    s.emailBody = kDefaultBody;
  }
  if (s.emailBody == kEarlierDefaultBody) s.emailBody = kDefaultBody;
  if (s.templates.empty()) s.templates = starterTemplates(s.emailSubject, s.emailBody);
}

}  // namespace

Store::Store(std::string dataDir, StoreEnv env)
    : dir_(std::move(dataDir)),
      path_(joinPath(dir_, kFileName)),
      files_(*env.files),
      protector_(*env.files, env.secretKeyPath) {}

Result<std::unique_ptr<Store>> OpenStore(const std::string& dataDir, StoreEnv env) {
  Files& files = *env.files;
  if (Status s = files.makeDirs(dataDir, kDirMode); !s) return fail(s.error());
  std::unique_ptr<Store> st(new Store(dataDir, std::move(env)));
  DataFile& d = st->data_;

  Result<std::string> bytes = files.readFile(st->path_);
  if (!bytes) {
    if (bytes.error().code() != std::errc::no_such_file_or_directory) return fail(bytes.error());
    d.version = kNewFileVersion;
  } else {
    if (Status decoded = readDataFile(*bytes, d); !decoded) {
      // The file stays as it is and the program does not start, so nothing
      // the user has is overwritten; the copy is a second safety net.
      (void)files.writeFile(st->path_ + std::string(kBrokenSuffix) + salvageStamp(), *bytes,
                            kFileMode, /*flush=*/false);
      // The user sees the sentence; the log gets the parser's reason too.
      return fail(Error::user(std::string(kBrokenFileMessage)).wrap(decoded.error().text()));
    }
    // leads.json itself stays the authority until the first save, so the
    // backup needs no flush; it is replaced whole, never left half-written.
    const std::string backup = joinPath(st->dir_, kBackupName);
    const std::string backupTmp = backup + std::string(kTempSuffix);
    if (files.writeFile(backupTmp, *bytes, kFileMode, /*flush=*/false)) {
      (void)files.rename(backupTmp, backup);
    }
    d.settings.serpApiKey = st->protector_.reveal(d.settings.serpApiKey);
    st->lastSize_ = bytes->size();
  }

  fillDefaults(d);
  if (d.leads) {
    for (Lead& l : *d.leads) l.contactConfidence = normConfidence(l);
  }
  st->reindexLocked();
  return st;
}

Status Store::Save() {
  std::lock_guard lock(mu_);
  return saveLocked();
}

Status Store::saveLocked() {
  Result<std::string> storedKey = protector_.protect(data_.settings.serpApiKey);
  if (!storedKey) return fail(storedKey.error());
  encoded_.clear();
  // Room for the document and some growth at once: growing by doubling would
  // touch and copy about twice the memory on the first save.
  const size_t want = lastSize_ + lastSize_ / kGrowthRoomDivisor;
  if (encoded_.capacity() < want) encoded_.reserve(want);
  JsonWriter w(encoded_, /*indent=*/true);
  writeDataFile(w, data_, *storedKey);
  if (w.error()) return fail(*w.error());
  lastSize_ = encoded_.size();

  // The temporary file reaches the disk before the rename and the folder
  // after it: a rename that outlives a power cut while the data does not would
  // leave an empty leads.json, losing the whole list.
  const std::string tmp = path_ + std::string(kTempSuffix);
  if (Status s = files_.writeFile(tmp, encoded_, kFileMode, /*flush=*/true); !s) return s;
  if (Status s = files_.rename(tmp, path_); !s) return s;
  return files_.syncDir(dir_);
}

}  // namespace pemberlox
