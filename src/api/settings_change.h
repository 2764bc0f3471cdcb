// SettingsChange: the body of PUT /api/settings, a change to any subset of the
// settings. A key that is absent or null is no change. `applySettingsChange`
// puts a change into the stored settings with the rules of each key; values
// outside what a setting allows are passed over without a word. Values only;
// thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json_reader.h"
#include "store/records.h"

namespace pemberlox {

inline constexpr int64_t kMinDefaultCount = 1;
inline constexpr int64_t kMaxDefaultCount = 60;

struct SettingsChange {
  std::optional<std::string> serpApiKey;
  std::optional<std::string> defaultSource;
  std::optional<int64_t> defaultCount;
  // Already cleaned (cleanTemplates) by the time the change is applied.
  std::optional<std::vector<EmailTemplate>> templates;
  std::optional<std::string> lastTemplate;
};

// Reads "serpApiKey", "defaultSource", "defaultCount", "templates" and
// "lastTemplate"; other keys are ignored, a value of the wrong type fails.
Status decodeJSON(const JsonValue& v, SettingsChange& out);

// Applies the present keys in this order: the key, trimmed (empty removes
// it); the source when "google" or "osm"; the count when 1 to 60; the
// templates; the last template when it names one of the templates now saved.
void applySettingsChange(const SettingsChange& change, Settings& s);

}  // namespace pemberlox
