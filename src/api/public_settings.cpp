#include "api/public_settings.h"

#include "base/code_points.h"
#include "store/records_json.h"

namespace pemberlox {

std::string keyHint(std::string_view key) {
  // Counted in code points: a cut through a character would send the page
  // broken text, and a short key would be shown almost whole.
  if (countCodePoints(key) < kKeyHintMinChars) return "";
  return std::string(lastCodePoints(key, kKeyHintChars));
}

PublicSettings publicSettings(const Settings& s) {
  PublicSettings p;
  p.hasKey = !s.serpApiKey.empty();
  p.keyHint = keyHint(s.serpApiKey);
  p.defaultSource = s.defaultSource;
  p.defaultCount = s.defaultCount;
  p.templates = s.templates;
  p.lastTemplate = s.lastTemplate;
  return p;
}

void writeJSONValue(JsonWriter& w, const PublicSettings& p) {
  w.beginObject();
  w.boolField("hasKey", p.hasKey);
  w.stringField("keyHint", p.keyHint);
  w.stringField("defaultSource", p.defaultSource);
  w.intField("defaultCount", p.defaultCount);
  w.key("templates");
  if (p.templates.empty()) {
    w.null();
  } else {
    w.beginArray();
    for (const EmailTemplate& t : p.templates) writeJSONValue(w, t);
    w.endArray();
  }
  w.stringField("lastTemplate", p.lastTemplate);
  w.endObject();
}

}  // namespace pemberlox
