#include "person/word_lists.h"

#include "base/embedded.h"
#include "person/text.h"

namespace pemberlox {

// The word lists beside this file (person/*.txt), generated at build time.
std::span<const EmbeddedFile> wordLists();

namespace {

std::string_view listData(std::string_view file) {
  for (const EmbeddedFile& f : wordLists())
    if (f.path == file) return f.data;
  return {};  // the build always embeds both; an empty set only finds nothing
}

// One name per line; blank lines and white space around a name are ignored.
WordSet loadLines(std::string_view data) {
  WordSet set;
  while (!data.empty()) {
    const size_t nl = data.find('\n');
    const std::string_view line = trimSpace(data.substr(0, nl));
    if (!line.empty()) set.emplace(line);
    data.remove_prefix(nl == std::string_view::npos ? data.size() : nl + 1);
  }
  return set;
}

// Words separated by any white space.
WordSet loadWords(std::string_view data) {
  WordSet set;
  for (std::string_view w : splitFields(data)) set.emplace(w);
  return set;
}

}  // namespace

const WordSet& firstNames() {
  static const WordSet set = loadLines(listData(kFirstNamesFile));
  return set;
}

const WordSet& businessWords() {
  static const WordSet set = loadWords(listData(kBusinessWordsFile));
  return set;
}

}  // namespace pemberlox
