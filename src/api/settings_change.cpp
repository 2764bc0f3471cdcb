/*
 * Turns the body of a settings request into a SettingsChange and later merges that into the stored
 * settings. Decoding checks only JSON types, so a number where text belongs fails the request,
 * while a value outside the allowed set gets through and is skipped when the change is applied.
 * Between the two steps the caller cleans the templates, which are then stored as they are.
 */
#include "api/settings_change.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/white_space.h"
#include "store/records_json.h"

namespace pemberlox {
namespace {

// Compared exactly, case included, so "OSM" is passed over.
constexpr std::array<std::string_view, 2> kSources = {"google", "osm"};

Status decodeTemplates(JsonFields& f, const JsonValue& v, std::vector<EmailTemplate>& out) {
  if (!v.IsArray()) {
    f.typeError("templates", v, "array");
    return f.status();
  }
  for (const JsonValue& item : v.GetArray()) {
    EmailTemplate& t = out.emplace_back();
    // A null element is an empty template, which cleaning names and numbers.
    if (item.IsNull()) continue;
    if (Status s = decodeJSON(item, t); !s) return s;
  }
  return {};
}

}  // namespace

Status decodeJSON(const JsonValue& v, SettingsChange& out) {
  JsonFields f(v, "SettingsChange");
  f.optStr("serpApiKey", out.serpApiKey)
      .optStr("defaultSource", out.defaultSource)
      .optInteger("defaultCount", out.defaultCount)
      .custom("templates",
              [&](const JsonValue& a) { return decodeTemplates(f, a, out.templates.emplace()); })
      .optStr("lastTemplate", out.lastTemplate);
  return f.status();
}

void applySettingsChange(const SettingsChange& change, Settings& s) {
  if (change.serpApiKey) s.serpApiKey = trimSpace(*change.serpApiKey);
  if (change.defaultSource &&
      std::find(kSources.begin(), kSources.end(), *change.defaultSource) != kSources.end())
    s.defaultSource = *change.defaultSource;
  if (change.defaultCount && *change.defaultCount >= kMinDefaultCount &&
      *change.defaultCount <= kMaxDefaultCount)
    s.defaultCount = *change.defaultCount;
  // Replaces the whole list, and has to come before lastTemplate: that id is looked up in the new
  // list, so one request can bring a template and select it.
  if (change.templates) s.templates = *change.templates;
  if (change.lastTemplate) {
    const bool known =
        std::any_of(s.templates.begin(), s.templates.end(),
                    [&](const EmailTemplate& t) { return t.id == *change.lastTemplate; });
    if (known) s.lastTemplate = *change.lastTemplate;
  }
}

}  // namespace pemberlox
