// Opening the store: the data folder made or cleared of what broken writes
// left, leads.json read (straight from its pieces when the program wrote it)
// with a backup of it as read, and the defaults and indexes filled in.
// Saving is in store.cpp.
#include "store/store.h"

#include <time.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "base/piece_queue.h"
#include "store/backup_key_filter.h"
#include "store/confidence.h"
#include "store/data_file_reader.h"
#include "store/lead_indexer.h"
#include "store/records_json.h"
#include "store/store_files.h"
#include "store/templates.h"

namespace pemberlox {

namespace {

constexpr std::string_view kBackupName = "leads.backup.json";
constexpr std::string_view kBrokenSuffix = ".broken-";
constexpr unsigned kDirMode = 0755;
constexpr int64_t kNewFileVersion = 1;
constexpr int64_t kDefaultCount = 20;
constexpr std::string_view kDefaultSource = "google";

std::string joinPath(const std::string& dir, std::string_view name) {
  return (std::filesystem::path(dir) / name).string();
}

// Local date and time as "YYYYMMDD-HHMMSS", the suffix of a salvage copy.
std::string salvageStamp() {
  const time_t now = time(nullptr);
  struct tm tm{};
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

// The backup copy of the file as read, written on a thread of its own from
// the pieces the reading hands over, while the caller decodes them: on a
// large list that hides most of the writing. Its temporary file replaces the
// earlier backup only once the file has proved readable, so a broken file
// never takes the place of a good backup. leads.json itself stays the
// authority until the first save, so the backup needs no flush, and a failed
// one (or one without a thread to write it) is only a missing backup.
class BackupWrite {
 public:
  BackupWrite(Files& files, std::string path)
      : files_(files), path_(std::move(path)), tmp_(path_ + std::string(kTempSuffix)) {
    try {
      writer_ = std::thread([this] {
        written_ = bool(files_.writeFilePieces(
            tmp_, [this] { return pieces_.next(); }, kFileMode, /*flush=*/false));
        pieces_.stop();  // a failed write takes no more pieces
      });
    } catch (const std::system_error&) {
      pieces_.stop();
    }
  }
  BackupWrite(const BackupWrite&) = delete;
  BackupWrite& operator=(const BackupWrite&) = delete;
  ~BackupWrite() { finish(/*keep=*/false); }

  // Hands the next piece of the file to the writer.
  void add(std::string_view piece) {
    spare_.assign(piece);
    (void)pieces_.send(spare_);
  }

  // Waits for the write; with `keep`, a whole temporary file replaces the
  // backup, otherwise it is taken away.
  void finish(bool keep) {
    if (finished_) return;
    finished_ = true;
    if (keep) {
      pieces_.finish();
    } else {
      pieces_.abandon();
    }
    if (writer_.joinable()) writer_.join();
    if (keep && written_ && files_.rename(tmp_, path_)) return;
    (void)files_.removeFile(tmp_);
  }

 private:
  Files& files_;
  const std::string path_;
  const std::string tmp_;
  PieceQueue pieces_{kPiecesInFlight};
  std::string spare_;     // the buffer the next piece is copied into
  bool written_ = false;  // set by the writer, read after it was joined
  bool finished_ = false;
  std::thread writer_;
};

// Reads leads.json from `reader` into `d`, with its backup. A file of the kind
// the program writes is decoded straight from the pieces as they are read,
// so it is never in memory whole next to its records, and `watcher` follows
// its lead list meanwhile; `streamed` tells whether it was read so. Any other
// file is read again whole and decoded by readDataFile, which words the
// errors. A broken file leaves a copy of itself next to it and fails with
// the user's sentence.
Status readLeadsFile(Files& files, FileReader& reader, const std::string& path,
                     const std::string& backup, DataFile& d, LeadListWatcher& watcher,
                     bool& streamed) {
  {
    BackupWrite backupWrite(files, backup);
    std::optional<Error> readError;
    const std::function<std::optional<std::string_view>()> next =
        [&]() -> std::optional<std::string_view> {
      Result<std::string_view> piece = reader.next();
      if (!piece) {
        readError = piece.error();
        return std::nullopt;
      }
      backupWrite.add(*piece);
      return *piece;
    };
    DataFile read = d;
    streamed = streamDataFileInPieces(next, reader.size(), read, &watcher);
    if (readError) return fail(*readError);
    backupWrite.finish(/*keep=*/streamed);
    if (streamed) {
      d = std::move(read);
      return {};
    }
  }

  Result<std::string> bytes = files.readFile(path);
  if (!bytes) return fail(bytes.error());
  if (Status decoded = readDataFile(*bytes, d); !decoded) {
    // The file stays as it is and the program does not start, so nothing
    // the user has is overwritten; the copy is a second safety net.
    (void)files.writeFile(path + std::string(kBrokenSuffix) + salvageStamp(), *bytes, kFileMode,
                          /*flush=*/false);
    // The user sees the sentence; the log gets the parser's reason too.
    return fail(Error::user(std::string(kBrokenFileMessage)).wrap(decoded.error().text()));
  }
  BackupWrite backupWrite(files, backup);
  backupWrite.add(*bytes);
  backupWrite.finish(/*keep=*/true);
  return {};
}

// Rewrites the backup with the SerpApi key it holds in clear sealed, as the
// next save seals it in leads.json; the rest of it stays byte for byte. Only
// a file from before keys were sealed, or edited by hand, holds one, so the
// backup is written plain while the file is read and mended afterwards only
// then, at the cost of one more pass over it. Until the mended copy replaces
// it, the backup holds no more than leads.json itself; a failure leaves it so,
// as leads.json stays until a save can seal the key.
void sealKeyInBackup(Files& files, const std::string& backup, KeyProtector& protector) {
  Result<std::unique_ptr<FileReader>> reader = files.openReader(backup);
  if (!reader) return;
  BackupKeyFilter filter([&protector](std::string_view clear) -> std::optional<std::string> {
    Result<std::string> stored = protector.protect(clear);
    if (!stored) return std::nullopt;
    return std::move(*stored);
  });
  bool ended = false;
  const Files::NextPiece next = [&]() -> std::optional<std::string_view> {
    // A piece the filter holds back whole is not the end of the file.
    for (;;) {
      if (ended) return std::string_view();
      Result<std::string_view> piece = (*reader)->next();
      if (!piece) return std::nullopt;
      ended = piece->empty();
      const std::string_view out = ended ? filter.finish() : filter.add(*piece);
      if (!out.empty() || ended) return out;
    }
  };
  const std::string tmp = backup + std::string(kTempSuffix);
  if (files.writeFilePieces(tmp, next, kFileMode, /*flush=*/false) && files.rename(tmp, backup)) {
    return;
  }
  (void)files.removeFile(tmp);
}

}  // namespace

Store::Store(std::string dataDir, const StoreEnv& env)
    : dir_(std::move(dataDir)),
      path_(joinPath(dir_, kFileName)),
      files_(*env.files),
      protector_(*env.files, env.secretKeyPath) {}

// Not yet shared while it is opened, the store is read and indexed without
// its lock; the leads' indexer works beside it (LeadIndexer).
Result<std::unique_ptr<Store>> OpenStore(const std::string& dataDir,
                                         const StoreEnv& env) NO_THREAD_SAFETY_ANALYSIS {
  Files& files = *env.files;
  if (Status s = files.makeDirs(dataDir, kDirMode); !s) return fail(s.error());
  std::unique_ptr<Store> st(new Store(dataDir, env));
  DataFile& d = st->data_;
  const std::string backup = joinPath(st->dir_, kBackupName);

  // What an earlier run left when it ended in the middle of a write; the
  // files they were meant to replace are whole.
  for (const std::string& target : {st->path_, backup}) {
    (void)files.removeFile(target + std::string(kTempSuffix));
  }

  Result<std::unique_ptr<FileReader>> reader = files.openReader(st->path_);
  // Leads read straight from the pieces are indexed while the rest is read.
  bool streamed = false;
  size_t indexed = 0;
  if (!reader) {
    if (reader.error().code() != std::errc::no_such_file_or_directory) return fail(reader.error());
    d.version = kNewFileVersion;
  } else {
    Store::LeadIndexer indexer(*st, (*reader)->size() / kFileBytesPerLead);
    Status read = readLeadsFile(files, **reader, st->path_, backup, d, indexer, streamed);
    indexed = indexer.stop();
    if (!read) return fail(read.error());
    const std::string& storedKey = d.settings.serpApiKey;
    if (!storedKey.empty() && !storedKey.starts_with(kProtectedKeyPrefix)) {
      sealKeyInBackup(files, backup, st->protector_);
    }
    d.settings.serpApiKey = st->protector_.reveal(d.settings.serpApiKey);
  }

  fillDefaults(d);
  if (d.leads) {
    for (Lead& l : *d.leads) l.contactConfidence = normConfidence(l);
  }
  if (streamed) {
    st->finishIndexLocked(indexed);
  } else {
    st->reindexLocked();
  }
  return st;
}

}  // namespace pemberlox
