#include "store/store.h"

#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "base/json_writer.h"
#include "base/log.h"
#include "base/piece_queue.h"
#include "store/records_json.h"
#include "store/store_files.h"

namespace pemberlox {

namespace {

// How a save's error names the data folder itself (a folder sync).
constexpr std::string_view kFolderName = "data folder";
// A save hands the encoded document to its writer in pieces of about this
// size, with at most kPiecesInFlight waiting: the disk gets the first bytes
// while the rest is encoded, and the memory in flight stays a few pieces.
constexpr size_t kPieceBytes = 1 << 20;

// `text` with the folder's path left out: the file names alone, or "data
// folder" for the folder itself. The folder's path names the user's home.
std::string withoutFolder(std::string text, const std::string& dir, const std::string& anyFile) {
  const std::string prefix = anyFile.substr(0, anyFile.size() - kFileName.size());
  for (size_t at; (at = text.find(prefix)) != std::string::npos;) text.erase(at, prefix.size());
  for (size_t at; (at = text.find(dir)) != std::string::npos;)
    text.replace(at, dir.size(), kFolderName);
  return text;
}

}  // namespace

Status Store::Save() {
  MutexLock lock(mu_);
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
    written = files_.writeFilePieces(
        tmp, [&] { return pieces.next(); }, kFileMode,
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
