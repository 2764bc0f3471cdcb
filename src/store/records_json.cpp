#include "store/records_json.h"

#include <utility>

#include "base/parallel_elements.h"
#include "store/data_file_reader.h"

namespace pemberlox {

namespace {

void fieldIfSet(JsonWriter& w, std::string_view key, std::string_view value) {
  if (!value.empty()) w.stringField(key, value);
}

void timeField(JsonWriter& w, std::string_view key, const Timestamp& t) {
  char text[Timestamp::kMaxText];
  w.stringField(key, std::string_view(text, t.formatTo(text)));
}

// Reads a JSON array whose elements are records of type T.
template <typename T>
Status decodeArray(JsonFields& f, const char* key, const JsonValue& v, std::vector<T>& out) {
  if (!v.IsArray()) {
    f.typeError(key, v, "array");
    return f.status();
  }
  out.clear();
  out.reserve(v.Size());
  for (const JsonValue& item : v.GetArray()) {
    T& rec = out.emplace_back();
    // A null element reads as a zero record.
    if (!item.IsNull()) {
      if (Status s = decodeJSON(item, rec); !s) return s;
    }
  }
  return {};
}

void writeSettings(JsonWriter& w, const Settings& s, std::string_view key) {
  w.beginObject();
  w.stringField("serpApiKey", key);
  w.stringField("defaultSource", s.defaultSource);
  w.intField("defaultCount", s.defaultCount);
  fieldIfSet(w, "emailSubject", s.emailSubject);
  fieldIfSet(w, "emailBody", s.emailBody);
  if (!s.templates.empty()) {
    w.key("templates");
    w.beginArray();
    for (const EmailTemplate& t : s.templates) writeJSONValue(w, t);
    w.endArray();
  }
  fieldIfSet(w, "lastTemplate", s.lastTemplate);
  w.endObject();
}

}  // namespace

Status decodeJSON(const JsonValue& v, Lead& out) {
  JsonFields f(v, "Lead");
  f.str("id", out.id)
      .str("name", out.name)
      .str("category", out.category)
      .str("address", out.address)
      .str("phone", out.phone)
      .str("website", out.website)
      .strings("emails", out.emails)
      .stringMap("socials", out.socials)
      .number("rating", out.rating)
      .integer("reviews", out.reviews)
      .str("mapsUrl", out.mapsUrl)
      .number("lat", out.lat)
      .number("lng", out.lng)
      .str("source", out.source)
      .str("placeId", out.placeId)
      .str("cid", out.cid)
      .str("osmId", out.osmId)
      .str("query", out.query)
      .time("foundAt", out.foundAt)
      .str("status", out.status)
      .str("notes", out.notes)
      .time("updatedAt", out.updatedAt)
      .boolean("enriched", out.enriched)
      .str("contactName", out.contactName)
      .str("contactTitle", out.contactTitle)
      .str("contactSource", out.contactSource)
      .str("contactConfidence", out.contactConfidence);
  return f.status();
}

Status decodeJSON(const JsonValue& v, SearchRecord& out) {
  JsonFields f(v, "SearchRecord");
  f.str("query", out.query)
      .str("key", out.key)
      .str("source", out.source)
      .str("nextParams", out.nextParams)
      .boolean("exhausted", out.exhausted)
      .custom("pending",
              [&](const JsonValue& a) { return decodeArray(f, "pending", a, out.pending); })
      .integer("runs", out.runs)
      .integer("found", out.found)
      .integer("skipped", out.skipped)
      .integer("pagesUsed", out.pagesUsed)
      .time("firstRun", out.firstRun)
      .time("lastRun", out.lastRun);
  return f.status();
}

Status decodeJSON(const JsonValue& v, EmailTemplate& out) {
  JsonFields f(v, "EmailTemplate");
  f.str("id", out.id).str("name", out.name).str("subject", out.subject).str("body", out.body);
  return f.status();
}

Status decodeJSON(const JsonValue& v, Settings& out) {
  JsonFields f(v, "Settings");
  f.str("serpApiKey", out.serpApiKey)
      .str("defaultSource", out.defaultSource)
      .integer("defaultCount", out.defaultCount)
      .str("emailSubject", out.emailSubject)
      .str("emailBody", out.emailBody)
      .custom("templates",
              [&](const JsonValue& a) { return decodeArray(f, "templates", a, out.templates); })
      .str("lastTemplate", out.lastTemplate);
  return f.status();
}

Status decodeJSON(const JsonValue& v, DataFile& out) {
  JsonFields f(v, "dataFile");
  f.integer("version", out.version)
      .custom("leads",
              [&](const JsonValue& a) {
                std::vector<Lead> leads;
                if (Status s = decodeArray(f, "leads", a, leads); !s) return s;
                out.leads = std::move(leads);
                return Status{};
              })
      .custom("blocked",
              [&](const JsonValue& a) -> Status {
                if (!a.IsArray()) {
                  f.typeError("blocked", a, "array");
                  return f.status();
                }
                std::vector<std::string> keys;
                keys.reserve(a.Size());
                for (const JsonValue& k : a.GetArray()) {
                  if (k.IsNull()) {
                    keys.emplace_back();
                  } else if (k.IsString()) {
                    keys.emplace_back(k.GetString(), k.GetStringLength());
                  } else {
                    f.typeError("blocked", k, "string");
                    return f.status();
                  }
                }
                out.blocked = std::move(keys);
                return Status{};
              })
      .custom("searches",
              [&](const JsonValue& o) -> Status {
                if (!o.IsObject()) {
                  f.typeError("searches", o, "object");
                  return f.status();
                }
                out.searches.clear();
                for (const auto& m : o.GetObject()) {
                  SearchRecord rec;
                  if (!m.value.IsNull()) {
                    if (Status s = decodeJSON(m.value, rec); !s) return s;
                  }
                  out.searches.insert_or_assign(
                      std::string(m.name.GetString(), m.name.GetStringLength()), std::move(rec));
                }
                return Status{};
              })
      .custom("settings", [&](const JsonValue& s) { return decodeJSON(s, out.settings); })
      .boolean("seeded", out.seeded);
  return f.status();
}

Status readDataFile(std::string_view bytes, DataFile& out) {
  // The file as the program writes it is read straight into the records; any
  // other goes through the document decoder, which decides what it means and
  // words its errors.
  {
    DataFile streamed = out;
    if (streamDataFile(bytes, streamed)) {
      out = std::move(streamed);
      return {};
    }
  }
  JsonDocument doc;
  if (Status s = parseJSON(bytes, doc, JsonRest::kWhiteSpaceOnly); !s) return s;
  return decodeJSON(doc, out);
}

void writeJSONValue(JsonWriter& w, const Lead& l) {
  w.beginObject();
  w.stringField("id", l.id);
  w.stringField("name", l.name);
  w.stringField("category", l.category);
  w.stringField("address", l.address);
  w.stringField("phone", l.phone);
  w.stringField("website", l.website);
  w.key("emails");
  w.beginArray();
  for (const std::string& e : l.emails) w.string(e);
  w.endArray();
  w.key("socials");
  w.beginObject();
  for (const auto& [network, url] : l.socials) w.stringField(network, url);
  w.endObject();
  w.numberField("rating", l.rating);
  w.intField("reviews", l.reviews);
  w.stringField("mapsUrl", l.mapsUrl);
  if (l.lat != 0) w.numberField("lat", l.lat);
  if (l.lng != 0) w.numberField("lng", l.lng);
  w.stringField("source", l.source);
  fieldIfSet(w, "placeId", l.placeId);
  fieldIfSet(w, "cid", l.cid);
  fieldIfSet(w, "osmId", l.osmId);
  w.stringField("query", l.query);
  timeField(w, "foundAt", l.foundAt);
  w.stringField("status", l.status);
  w.stringField("notes", l.notes);
  timeField(w, "updatedAt", l.updatedAt);
  w.boolField("enriched", l.enriched);
  fieldIfSet(w, "contactName", l.contactName);
  fieldIfSet(w, "contactTitle", l.contactTitle);
  fieldIfSet(w, "contactSource", l.contactSource);
  fieldIfSet(w, "contactConfidence", l.contactConfidence);
  w.endObject();
}

void writeJSONValue(JsonWriter& w, const SearchRecord& r) {
  w.beginObject();
  w.stringField("query", r.query);
  w.stringField("key", r.key);
  w.stringField("source", r.source);
  fieldIfSet(w, "nextParams", r.nextParams);
  w.boolField("exhausted", r.exhausted);
  if (!r.pending.empty()) {
    w.key("pending");
    w.beginArray();
    for (const Lead& l : r.pending) writeJSONValue(w, l);
    w.endArray();
  }
  w.intField("runs", r.runs);
  w.intField("found", r.found);
  w.intField("skipped", r.skipped);
  w.intField("pagesUsed", r.pagesUsed);
  timeField(w, "firstRun", r.firstRun);
  timeField(w, "lastRun", r.lastRun);
  w.endObject();
}

void writeJSONValue(JsonWriter& w, const EmailTemplate& t) {
  w.beginObject();
  w.stringField("id", t.id);
  w.stringField("name", t.name);
  w.stringField("subject", t.subject);
  w.stringField("body", t.body);
  w.endObject();
}

void writeJSONValue(JsonWriter& w, const Settings& s) {
  writeSettings(w, s, s.serpApiKey);
}

void writeDataFile(JsonWriter& w, const DataFile& d, std::string_view storedKey) {
  w.beginObject();
  w.intField("version", d.version);
  w.key("leads");
  if (d.leads) {
    const std::vector<Lead>& leads = *d.leads;
    w.beginArray();
    writeElementsInParallel(w, leads.size(),
                            [&](JsonWriter& ew, size_t i) { writeJSONValue(ew, leads[i]); });
    w.endArray();
  } else {
    w.null();
  }
  w.key("blocked");
  if (d.blocked) {
    w.beginArray();
    for (const std::string& k : *d.blocked) w.string(k);
    w.endArray();
  } else {
    w.null();
  }
  w.key("searches");
  w.beginObject();
  for (const auto& [key, rec] : d.searches) {
    w.key(key);
    writeJSONValue(w, rec);
  }
  w.endObject();
  w.key("settings");
  writeSettings(w, d.settings, storedKey);
  if (d.seeded) w.boolField("seeded", true);
  w.endObject();
}

void writeJSONValue(JsonWriter& w, const DataFile& d) {
  writeDataFile(w, d, d.settings.serpApiKey);
}

}  // namespace pemberlox
