// Fuzz target for reading the data file: whatever the bytes, reading them
// gives what the document decoder gives (the same records, or the same
// error), whether the plain reader took the file or left it to the decoder.
#include <cstddef>
#include <cstdint>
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
  if (pemberlox::streamDataFile(text, streamed)) {
    pemberlox::check(outcome({}, streamed) == expected);
  }
  return 0;
}
