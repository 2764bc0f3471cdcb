// Fuzz target for reading the data file: whatever the bytes, reading them
// gives what the document decoder gives (the same records, or the same
// error), whether the plain reader took the file or left it to the decoder,
// and whether it was read whole or in pieces.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_reader.h"
#include "base/json_writer.h"
#include "fuzz_check.h"
#include "store/data_file_reader.h"
#include "store/records_json.h"

namespace {

using pemberlox::DataFile;

// The records as the data file holds them, or the error that stopped them.
std::string outcome(const pemberlox::Status& s, const DataFile& d) {
  if (!s) return "error: " + s.error().text();
  std::string out;
  pemberlox::JsonWriter w(out, /*indent=*/true);
  pemberlox::writeDataFile(w, d, d.settings.serpApiKey);
  return w.error() ? "unwritable: " + w.error()->text() : out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  pemberlox::JsonDocument doc;
  DataFile reference;
  pemberlox::Status s = pemberlox::parseJSON(text, doc, pemberlox::JsonRest::kWhiteSpaceOnly);
  if (s) s = pemberlox::decodeJSON(doc, reference);
  const std::string expected = outcome(s, reference);

  DataFile read;
  const pemberlox::Status got = pemberlox::readDataFile(text, read);
  pemberlox::check(outcome(got, read) == expected);

  DataFile streamed;
  const bool plain = pemberlox::streamDataFile(text, streamed);
  if (plain) pemberlox::check(outcome({}, streamed) == expected);

  // Read in pieces, as the store reads the file from disk: pieces of a size
  // the input picks, so that every kind of token gets split somewhere. A file
  // the pieces take is read as the whole text's reader reads it.
  const size_t pieceBytes = size == 0 ? 1 : 1 + data[0] % 13;
  size_t at = 0;
  const std::function<std::optional<std::string_view>()> next = [&] {
    const std::string_view piece = text.substr(at, pieceBytes);
    at += piece.size();
    return std::optional<std::string_view>(piece);
  };
  DataFile inPieces;
  if (pemberlox::streamDataFileInPieces(next, size, inPieces)) {
    pemberlox::check(plain);
    pemberlox::check(outcome({}, inPieces) == expected);
  }
  return 0;
}
