// publicSettings: the settings as the interface may see them. The SerpApi key
// itself is never part of it: only whether one is saved and its last four
// characters. This view is the only road by which settings reach the
// interface. Values only; thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_writer.h"
#include "store/records.h"

namespace pemberlox {

// Below this many characters (code points) the hint would give away too much
// of the key, so none is shown.
inline constexpr size_t kKeyHintMinChars = 5;
inline constexpr size_t kKeyHintChars = 4;

struct PublicSettings {
  bool hasKey = false;
  std::string keyHint;
  std::string defaultSource;
  int64_t defaultCount = 0;
  std::vector<EmailTemplate> templates;  // written as null when empty
  std::string lastTemplate;
};

// The last four code points of `key` when it has at least five, else "".
std::string keyHint(std::string_view key);

PublicSettings publicSettings(const Settings& s);

// {"hasKey":..,"keyHint":..,"defaultSource":..,"defaultCount":..,"templates":..,"lastTemplate":..}
void writeJSONValue(JsonWriter& w, const PublicSettings& p);

}  // namespace pemberlox
