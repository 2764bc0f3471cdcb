#include "store/store.h"

#include <time.h>

#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "base/json_writer.h"
#include "base/log.h"
#include "base/piece_queue.h"
#include "store/confidence.h"
#include "store/records_json.h"
#include "store/templates.h"

namespace pemberlox {

namespace {

constexpr std::string_view kFileName = "leads.json";
constexpr std::string_view kBackupName = "leads.backup.json";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::string_view kBrokenSuffix = ".broken-";
// How a save's error names the data folder itself (a folder sync).
constexpr std::string_view kFolderName = "data folder";
constexpr unsigned kDirMode = 0755;
constexpr unsigned kFileMode = 0644;
constexpr int64_t kNewFileVersion = 1;
constexpr int64_t kDefaultCount = 20;
constexpr std::string_view kDefaultSource = "google";
// A save hands the encoded document to its writer in pieces of about this
// size, with at most kPiecesInFlight waiting: the disk gets the first bytes
// while the rest is encoded, and the memory in flight stays a few pieces.
constexpr size_t kPieceBytes = 1 << 20;
constexpr size_t kPiecesInFlight = 4;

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

// The backup copy of the file as read, written on a thread of its own while
// the caller decodes the same bytes: on a large list that hides most of the
// writing. leads.json itself stays the authority until the first save, so the
// backup needs no flush, and a failed one is only a missing backup.
class BackupWrite {
 public:
  BackupWrite(Files& files, std::string path, std::string_view bytes)
      : files_(files), path_(std::move(path)), tmp_(path_ + std::string(kTempSuffix)) {
    try {
      writer_ = std::thread([this, bytes] { written_ = writeTemporary(bytes); });
    } catch (const std::system_error&) {
      written_ = writeTemporary(bytes);  // no thread to be had: written here, in turn
    }
  }
  BackupWrite(const BackupWrite&) = delete;
  BackupWrite& operator=(const BackupWrite&) = delete;
  ~BackupWrite() { finish(/*keep=*/false); }

  // Waits for the write; with `keep`, a whole temporary file replaces the
  // backup, otherwise it is taken away.
  void finish(bool keep) {
    if (writer_.joinable()) writer_.join();
    if (finished_) return;
    finished_ = true;
    if (keep && written_ && files_.rename(tmp_, path_)) return;
    (void)files_.removeFile(tmp_);
  }

 private:
  bool writeTemporary(std::string_view bytes) {
    return bool(files_.writeFile(tmp_, bytes, kFileMode, /*flush=*/false));
  }

  Files& files_;
  const std::string path_;
  const std::string tmp_;
  bool written_ = false;
  bool finished_ = false;
  std::thread writer_;
};

// `text` with the folder's path left out: the file names alone, or "data
// folder" for the folder itself. The folder's path names the user's home.
std::string withoutFolder(std::string text, const std::string& dir, const std::string& anyFile) {
  const std::string prefix = anyFile.substr(0, anyFile.size() - kFileName.size());
  for (size_t at; (at = text.find(prefix)) != std::string::npos;) text.erase(at, prefix.size());
  for (size_t at; (at = text.find(dir)) != std::string::npos;) text.replace(at, dir.size(), kFolderName);
  return text;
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
  const std::string backup = joinPath(st->dir_, kBackupName);

  // What an earlier run left when it ended in the middle of a write; the
  // files they were meant to replace are whole.
  for (const std::string& target : {st->path_, backup}) {
    (void)files.removeFile(target + std::string(kTempSuffix));
  }

  Result<std::string> bytes = files.readFile(st->path_);
  if (!bytes) {
    if (bytes.error().code() != std::errc::no_such_file_or_directory) return fail(bytes.error());
    d.version = kNewFileVersion;
  } else {
    // The backup's bytes go to its temporary file while the file is decoded;
    // they replace the earlier backup only once the file has proved readable,
    // so a broken file never takes the place of a good backup.
    BackupWrite backupWrite(files, backup, *bytes);
    Status decoded = readDataFile(*bytes, d);
    backupWrite.finish(/*keep=*/bool(decoded));
    if (!decoded) {
      // The file stays as it is and the program does not start, so nothing
      // the user has is overwritten; the copy is a second safety net.
      (void)files.writeFile(st->path_ + std::string(kBrokenSuffix) + salvageStamp(), *bytes,
                            kFileMode, /*flush=*/false);
      // The user sees the sentence; the log gets the parser's reason too.
      return fail(Error::user(std::string(kBrokenFileMessage)).wrap(decoded.error().text()));
    }
    d.settings.serpApiKey = st->protector_.reveal(d.settings.serpApiKey);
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
  Status s = writeLocked();
  if (s) return s;
  logLine("couldn't save " + path_ + ": " + s.error().text());
  Error shown(withoutFolder(s.error().text(), dir_, path_), s.error().kind());
  return fail(std::move(shown));
}

Status Store::writeLocked() {
  Result<std::string> storedKey = protector_.protect(data_.settings.serpApiKey);
  if (!storedKey) return fail(storedKey.error());

  // The writer thread sends the pieces to the temporary file while this one
  // encodes the next; the bytes are those one whole encoding would give.
  const std::string tmp = path_ + std::string(kTempSuffix);
  PieceQueue pieces(kPiecesInFlight);
  Status written;
  std::thread writer([&] {
    written = files_.writeFilePieces(tmp, [&] { return pieces.next(); }, kFileMode,
                                     /*flush=*/true);
    pieces.stop();  // a failed writer takes no more pieces
  });
  std::string piece;
  piece.reserve(kPieceBytes + kPieceBytes / 4);
  JsonWriter w(piece, /*indent=*/true);
  w.spillAt(kPieceBytes, [&](std::string& full) { pieces.send(full); });
  writeDataFile(w, data_, *storedKey);
  std::optional<Error> encodingError = w.error();
  if (encodingError) {
    pieces.abandon();
  } else {
    pieces.send(piece);
    pieces.finish();
  }
  writer.join();
  if (encodingError || !written) {
    // No half-written file is left to be mistaken for data.
    (void)files_.removeFile(tmp);
    if (encodingError) return fail(*encodingError);
    return written;
  }

  // The temporary file reaches the disk before the rename and the folder
  // after it: a rename that outlives a power cut while the data does not would
  // leave an empty leads.json, losing the whole list.
  if (Status s = files_.rename(tmp, path_); !s) return s;
  return files_.syncDir(dir_);
}

}  // namespace pemberlox
