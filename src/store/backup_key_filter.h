// BackupKeyFilter: passes the bytes of a data file through as they are, piece
// by piece, except a SerpApi key that stands in clear as the document's
// settings.serpApiKey, which comes out in its protected form: the backup of a
// file written before the key was protected, or edited by hand, must not
// keep the key in clear once the data file itself no longer does. A value
// already protected, an empty one, one that cannot be sealed and everything
// else pass unchanged, so the copy is otherwise byte for byte the file. It
// follows the text's nesting as the bytes go by, building nothing, and holds
// back only that value while it is incomplete; on text that is not JSON its
// output is of no use (it is given only files that parsed). Not thread-safe:
// one thread at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pemberlox {

class BackupKeyFilter {
 public:
  // The stored form of a clear key, or nullopt when it cannot be made.
  using Seal = std::function<std::optional<std::string>(std::string_view clear)>;
  explicit BackupKeyFilter(Seal seal);

  // The bytes to write for the next piece of the file: the piece itself when
  // it passes whole, else a text of the filter's own; valid until the next call.
  std::string_view add(std::string_view piece);
  // At the end of the file: what is still held back (a text that ends inside
  // the value), as it was.
  std::string_view finish();

 private:
  // An object or array of the two outer levels, the only ones that matter.
  struct Level {
    bool object = false;
    bool expectKey = false;  // the next string is a key
    bool settings = false;   // the document's settings object
    std::string key;         // the last key read in it
  };
  enum class Capture { kNone, kKey, kValue };

  void startString(std::string_view piece, size_t at, size_t& passFrom);
  void endString(size_t& passFrom, size_t next);
  void open(bool object);
  void close();
  // The level whose keys are followed, or nullptr deeper down or in an array.
  Level* tracked();

  const Seal seal_;
  std::vector<Level> levels_;  // the outer levels open now, outermost first
  size_t depth_ = 0;           // containers open now, at any depth
  bool inString_ = false;
  bool escaped_ = false;  // the last byte was a backslash inside a string
  Capture capture_ = Capture::kNone;
  std::string captured_;  // the key or value read so far, quotes included
  std::string out_;       // the output of a piece that does not pass whole
};

}  // namespace pemberlox
