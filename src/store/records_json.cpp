/*
 * Turns the stored records into JSON and back. Reading is driven by tables: decodeJSON hands a
 * record's field table to decodeRecord, which visits the member pointers and lets decodeMember
 * choose a reader by the member's type. Lists and maps of records call decodeJSON again for their
 * elements, so nesting is followed by recursion. Writing is spelled out call by call, and the
 * order of the calls is the order of the keys. A new field therefore needs a table entry to be
 * read and a call here to be written.
 */
#include "store/records_json.h"

#include <type_traits>
#include <utility>

#include "base/parallel_elements.h"
#include "store/data_file_reader.h"
#include "store/record_fields.h"

namespace pemberlox {

namespace {

using namespace record_fields;

// Leaving the key out loses nothing: a missing key leaves the member untouched on reading, so a
// fresh record gets its empty string back.
void fieldIfSet(JsonWriter& w, std::string_view key, std::string_view value) {
  if (!value.empty()) w.stringField(key, value);
}

// A time that was never set is still written, as "0001-01-01T00:00:00Z"; fieldIfSet has no
// counterpart for times.
void timeField(JsonWriter& w, std::string_view key, const Timestamp& t) {
  char text[Timestamp::kMaxText];
  // formatTo returns the length of the text, which bounds the view, so the buffer needs no
  // terminating zero.
  w.stringField(key, std::string_view(text, t.formatTo(text)));
}

// Reads a JSON array whose elements are records of type T.
template <typename T>
Status decodeArray(JsonFields& f, const char* key, const JsonValue& v, std::vector<T>& out) {
  // typeError notes the mismatch in `f`, and status() then carries it out. {"leads":5} ends as
  // "cannot read number into field dataFile.leads of type array".
  if (!v.IsArray()) {
    f.typeError(key, v, "array");
    return f.status();
  }
  // The array read replaces what the list held; it is not appended to it.
  out.clear();
  out.reserve(v.Size());
  for (const JsonValue& item : v.GetArray()) {
    // The element is built in place, so after an error `out` still holds the earlier elements and
    // a half-read last one. A caller that wants all or nothing passes a local list.
    T& rec = out.emplace_back();
    // A null element reads as a zero record.
    if (!item.IsNull()) {
      // An element's error names the element's own record, not the list: {"leads":[7]} fails with
      // "value of type Lead".
      if (Status s = decodeJSON(item, rec); !s) return s;
    }
  }
  return {};
}

// The key to write is a parameter because the data file gets its protected form and the other
// callers the one in memory. Writing s.serpApiKey in here would put the clear key into the file.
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

// The blocked keys: a null element is "".
Status decodeBlocked(JsonFields& f, const char* key, const JsonValue& a, Strings& out) {
  if (!a.IsArray()) {
    f.typeError(key, a, "array");
    return f.status();
  }
  out.clear();
  out.reserve(a.Size());
  for (const JsonValue& k : a.GetArray()) {
    if (k.IsNull()) {
      out.emplace_back();
    } else if (k.IsString()) {
      // The length is passed along, so a key with a zero byte inside is kept whole.
      out.emplace_back(k.GetString(), k.GetStringLength());
    } else {
      // A wrong element is reported under the list's key with the element's type: {"blocked":[1]}
      // gives "field dataFile.blocked of type string".
      f.typeError(key, k, "string");
      return f.status();
    }
  }
  return {};
}

// The searches by their query keys: a null record is a zero one.
Status decodeSearches(JsonFields& f, const char* key, const JsonValue& o,
                      std::map<std::string, SearchRecord>& out) {
  if (!o.IsObject()) {
    f.typeError(key, o, "object");
    return f.status();
  }
  out.clear();
  for (const auto& m : o.GetObject()) {
    // Decoded outside the map first, so a record that fails never gets into it.
    SearchRecord rec;
    if (!m.value.IsNull()) {
      if (Status s = decodeJSON(m.value, rec); !s) return s;
    }
    // The map key is the member's name in the object; it is not compared with the "key" inside the
    // record. If a name occurs twice, the later record wins.
    out.insert_or_assign(std::string(m.name.GetString(), m.name.GetStringLength()), std::move(rec));
  }
  return {};
}

// One known key of a record, read into its member by the member's type. The
// lead list and the blocked keys stay null unless their values are whole.
template <typename M>
void decodeMember(JsonFields& f, const char* key, M& out) {
  if constexpr (std::is_same_v<M, std::string>) {
    f.str(key, out);
  } else if constexpr (std::is_same_v<M, Timestamp>) {
    f.time(key, out);
  } else if constexpr (std::is_same_v<M, double>) {
    f.number(key, out);
  } else if constexpr (std::is_same_v<M, int64_t>) {
    f.integer(key, out);
  } else if constexpr (std::is_same_v<M, bool>) {
    f.boolean(key, out);
  } else if constexpr (std::is_same_v<M, Strings>) {
    f.strings(key, out);
  } else if constexpr (std::is_same_v<M, StringMap>) {
    f.stringMap(key, out);
  } else if constexpr (std::is_same_v<M, std::vector<Lead>> ||
                       std::is_same_v<M, std::vector<EmailTemplate>>) {
    f.custom(key, [&](const JsonValue& a) { return decodeArray(f, key, a, out); });
  } else if constexpr (std::is_same_v<M, std::optional<std::vector<Lead>>>) {
    // An empty array still sets the optional, to an empty list. Null and [] thus stay distinct and
    // are written back as they were read.
    f.custom(key, [&](const JsonValue& a) {
      std::vector<Lead> leads;
      if (Status s = decodeArray(f, key, a, leads); !s) return s;
      out = std::move(leads);
      return Status{};
    });
  } else if constexpr (std::is_same_v<M, std::optional<Strings>>) {
    f.custom(key, [&](const JsonValue& a) {
      Strings keys;
      if (Status s = decodeBlocked(f, key, a, keys); !s) return s;
      out = std::move(keys);
      return Status{};
    });
  } else if constexpr (std::is_same_v<M, std::map<std::string, SearchRecord>>) {
    f.custom(key, [&](const JsonValue& o) { return decodeSearches(f, key, o, out); });
  } else {
    // A member type without a branch above stops the build here, so a new kind of field cannot be
    // skipped silently.
    static_assert(std::is_same_v<M, Settings>);
    f.custom(key, [&](const JsonValue& s) { return decodeJSON(s, out); });
  }
}

// A record, its known keys read in the table's order; `record` names it in
// error texts. The first error ends the reading.
template <typename T, size_t N>
Status decodeRecord(const JsonValue& v, const char* record, const Field<T> (&fields)[N], T& out) {
  JsonFields f(v, record);
  for (const Field<T>& field : fields) {
    // The lambda is instantiated for each kind of member pointer, and the type of out.*member
    // selects the branch in decodeMember. The key goes on as a bare pointer without its length, so
    // keys in the tables must end in a zero byte, as literals do.
    std::visit([&](auto member) { decodeMember(f, field.key.data(), out.*member); }, field.member);
  }
  return f.status();
}

}  // namespace

// The name given here is the prefix in error texts, as in "Lead.name", and the tests compare those
// texts literally.
Status decodeJSON(const JsonValue& v, Lead& out) {
  return decodeRecord(v, "Lead", kLeadFields, out);
}

Status decodeJSON(const JsonValue& v, SearchRecord& out) {
  return decodeRecord(v, "SearchRecord", kSearchFields, out);
}

Status decodeJSON(const JsonValue& v, EmailTemplate& out) {
  return decodeRecord(v, "EmailTemplate", kTemplateFields, out);
}

Status decodeJSON(const JsonValue& v, Settings& out) {
  return decodeRecord(v, "Settings", kSettingsFields, out);
}

Status decodeJSON(const JsonValue& v, DataFile& out) {
  return decodeRecord(v, "dataFile", kDataFileFields, out);
}

Status readDataFile(std::string_view bytes, DataFile& out) {
  // The file as the program writes it is read straight into the records; any
  // other goes through the document decoder, which decides what it means and
  // words its errors.
  {
    // A copy of `out`, so values the caller set beforehand count on both paths, and whatever a
    // failed streaming left behind is dropped before the document decoder starts from the
    // untouched `out`.
    DataFile streamed = out;
    if (streamDataFile(bytes, streamed)) {
      out = std::move(streamed);
      return {};
    }
  }
  JsonDocument doc;
  // Text that does not parse leaves `out` as it was; a wrong type found later can leave it partly
  // filled.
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
  // Each coordinate is judged alone: latitude 0 with longitude 10 writes only "lng", and the
  // missing "lat" reads back as 0. Rating and reviews are written even at zero.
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
    // Each call writes to the writer it is handed, not to `w`, and only reads the list, so the
    // calls share nothing they change. The list must stay unchanged until this returns.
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
  // False is expressed by leaving the key out, which a fresh record reads as false again.
  if (d.seeded) w.boolField("seeded", true);
  w.endObject();
}

void writeJSONValue(JsonWriter& w, const DataFile& d) {
  writeDataFile(w, d, d.settings.serpApiKey);
}

}  // namespace pemberlox
