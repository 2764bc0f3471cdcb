/*
 * Checks the exact JSON text of the records, what the decoder accepts, and the wording of its
 * errors. encode and decode wrap the writer and the parser, so a test can go from a record to text
 * and back. fullLead and kFullLeadJSON are one sample in two forms, a record and its text, and
 * have to be changed together. Round trips compare text with text, not record with record. decode
 * goes through parseJSON and decodeJSON, so these tests exercise the document decoder and not
 * readDataFile.
 */
#include "store/records_json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace pemberlox {
namespace {

// Overload resolution on T picks the writer, so one helper serves every record type that has a
// writeJSONValue.
template <typename T>
std::string encode(const T& v, bool indent = false) {
  std::string out;
  JsonWriter w(out, indent);
  writeJSONValue(w, v);
  // An EXPECT and not an ASSERT, because ASSERT macros return without a value and do not compile
  // in a function that returns a string.
  EXPECT_FALSE(w.error().has_value());
  return out;
}

template <typename T>
Result<T> decode(std::string_view text) {
  JsonDocument doc;
  if (Status s = parseJSON(text, doc); !s) return fail(s.error());
  // A fresh record for each call, as decoding leaves the fields of missing keys alone; with a
  // reused one, old values would pass for decoded ones.
  T v;
  if (Status s = decodeJSON(doc, v); !s) return fail(s.error());
  return v;
}

Timestamp at(std::string_view text) {
  auto t = Timestamp::parse(text);
  EXPECT_TRUE(t.has_value()) << text;
  // A text that does not parse marks the test as failed but still yields a zero time, so the
  // caller can go on.
  return t.value_or(Timestamp());
}

// osmId and updatedAt stay unset on purpose of the sample text: the first must be missing from it
// and the second must appear as the zero time.
Lead fullLead() {
  Lead l;
  l.id = "00112233445566ff";
  l.name = "Bob's <Pipes> & Drains";
  l.category = "Plumber";
  l.address = "1 Main St, Austin, TX 78701";
  l.phone = "(512) 555-0100";
  l.website = "https://bobs.example/";
  l.emails = {"bob@bobs.example", "info@bobs.example"};
  // Given out of order, so the expected text shows the sorting by bytes: "Zeta" (Z is 0x5A),
  // "facebook" (0x66), "instagram" (0x69), then the name starting with 0xC3. That last literal is
  // split after \xBC because a hex escape takes in all hex digits that follow, and the b and e of
  // "ber" are such digits.
  l.socials = {{"instagram", "https://instagram.com/bobs"},
               {"Zeta", "https://zeta.example/bobs"},
               {"\xC3\xBC"
                "ber",
                "https://uber.example/bobs"},
               {"facebook", "https://facebook.com/bobs"}};
  l.rating = 4.5;
  l.reviews = 120;
  l.mapsUrl = "https://maps.example/?cid=1";
  l.lat = 30.2672;
  l.lng = -97.7431;
  l.source = "google";
  l.placeId = "ChIJ";
  l.cid = "1234567890";
  l.query = "plumbers in Austin";
  // The fraction and the offset must come back as given: .12 is not padded with zeros and +05:30
  // is not turned into UTC.
  l.foundAt = at("2026-12-15T09:30:00.12+05:30");
  l.status = "New";
  l.notes = "call\nback";
  l.enriched = true;
  l.contactName = "Bob Smith";
  l.contactTitle = "Owner";
  l.contactSource = "manual";
  l.contactConfidence = "high";
  return l;
}

constexpr std::string_view kFullLeadJSON =
    R"({"id":"00112233445566ff","name":"Bob's \u003cPipes\u003e \u0026 Drains",)"
    R"("category":"Plumber","address":"1 Main St, Austin, TX 78701","phone":"(512) 555-0100",)"
    R"("website":"https://bobs.example/","emails":["bob@bobs.example","info@bobs.example"],)"
    R"("socials":{"Zeta":"https://zeta.example/bobs","facebook":"https://facebook.com/bobs",)"
    R"("instagram":"https://instagram.com/bobs","ü)"
    R"(ber":"https://uber.example/bobs"},)"
    R"("rating":4.5,"reviews":120,"mapsUrl":"https://maps.example/?cid=1","lat":30.2672,)"
    R"("lng":-97.7431,"source":"google","placeId":"ChIJ","cid":"1234567890",)"
    R"("query":"plumbers in Austin","foundAt":"2026-12-15T09:30:00.12+05:30","status":"New",)"
    R"("notes":"call\nback","updatedAt":"0001-01-01T00:00:00Z","enriched":true,)"
    R"("contactName":"Bob Smith","contactTitle":"Owner","contactSource":"manual",)"
    R"("contactConfidence":"high"})";

TEST(RecordsJSON, LeadKeysInOrderMapsInByteOrder) {
  EXPECT_EQ(encode(fullLead()), kFullLeadJSON);
}

// Shows which keys a lead keeps at their zero values: lists, rating, reviews and times stay, while
// coordinates, the three source ids and the contact fields go.
TEST(RecordsJSON, EmptyLeadLeavesOutOptionalKeysButKeepsListsAndZeros) {
  EXPECT_EQ(encode(Lead{}),
            R"({"id":"","name":"","category":"","address":"","phone":"","website":"",)"
            R"("emails":[],"socials":{},"rating":0,"reviews":0,"mapsUrl":"","source":"",)"
            R"("query":"","foundAt":"0001-01-01T00:00:00Z","status":"","notes":"",)"
            R"("updatedAt":"0001-01-01T00:00:00Z","enriched":false})");
}

TEST(RecordsJSON, RecordsRoundTrip) {
  auto lead = decode<Lead>(kFullLeadJSON);
  ASSERT_TRUE(lead) << lead.error().text();
  // Equal text covers each field the writer puts out, including the ones nested in lists and maps.
  EXPECT_EQ(encode(*lead), kFullLeadJSON);

  SearchRecord r;
  r.query = "plumbers in Austin";
  r.key = "google|plumbers in austin";
  r.source = "google";
  r.nextParams = "start=20&q=x";
  r.exhausted = true;
  // A full lead and an empty one, so the nested list is tried both with the optional keys present
  // and with them left out.
  r.pending = {fullLead(), Lead{}};
  r.runs = 3;
  r.found = 37;
  r.skipped = 4;
  r.pagesUsed = 5;
  r.firstRun = at("2026-01-02T03:04:05-08:00");
  r.lastRun = at("2026-01-02T03:04:05.999999999Z");
  const std::string text = encode(r);
  // Only the start and the end are matched, since the leads in between have their own test; the
  // round trip below compares the whole text.
  EXPECT_THAT(text, testing::StartsWith(R"({"query":"plumbers in Austin",)"
                                        R"("key":"google|plumbers in austin","source":"google",)"
                                        R"("nextParams":"start=20\u0026q=x","exhausted":true,)"
                                        R"("pending":[{"id":"00112233445566ff")"));
  EXPECT_THAT(text, testing::EndsWith(R"("runs":3,"found":37,"skipped":4,"pagesUsed":5,)"
                                      R"("firstRun":"2026-01-02T03:04:05-08:00",)"
                                      R"("lastRun":"2026-01-02T03:04:05.999999999Z"})"));
  auto back = decode<SearchRecord>(text);
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_EQ(encode(*back), text);

  // Empty pending list and continuation are left out.
  EXPECT_EQ(encode(SearchRecord{}),
            R"({"query":"","key":"","source":"","exhausted":false,"runs":0,"found":0,)"
            R"("skipped":0,"pagesUsed":0,"firstRun":"0001-01-01T00:00:00Z",)"
            R"("lastRun":"0001-01-01T00:00:00Z"})");
}

TEST(RecordsJSON, SettingsLeaveOutEmptyLegacyFieldsAndTemplates) {
  // The default source and count are written even when empty or zero, unlike the keys that only
  // appear once set.
  EXPECT_EQ(encode(Settings{}), R"({"serpApiKey":"","defaultSource":"","defaultCount":0})");
  Settings s;
  s.serpApiKey = "k";
  s.defaultSource = "osm";
  s.defaultCount = 10;
  s.emailSubject = "S";
  s.emailBody = "B";
  // Positional values, in the order id, name, subject, body; reordering the members of
  // EmailTemplate would change what this sets.
  s.templates = {{"t1", "One", "Sub", "Body"}};
  s.lastTemplate = "t1";
  const std::string want =
      R"({"serpApiKey":"k","defaultSource":"osm","defaultCount":10,"emailSubject":"S",)"
      R"("emailBody":"B","templates":[{"id":"t1","name":"One","subject":"Sub","body":"Body"}],)"
      R"("lastTemplate":"t1"})";
  EXPECT_EQ(encode(s), want);
  auto back = decode<Settings>(want);
  ASSERT_TRUE(back);
  EXPECT_EQ(encode(*back), want);
}

TEST(RecordsJSON, DocumentIndentedWithNullListsAndStoredKey) {
  DataFile d;
  d.version = 1;
  d.settings.serpApiKey = "clear-key";
  d.settings.defaultSource = "google";
  d.settings.defaultCount = 20;
  std::string out;
  JsonWriter w(out, true);
  // The protected key must appear in place of "clear-key". This is also the test of the indented
  // form: two spaces a level, and an empty map stays {} on one line.
  writeDataFile(w, d, "pxk1:c2VhbGVk");
  EXPECT_EQ(out,
            "{\n"
            "  \"version\": 1,\n"
            "  \"leads\": null,\n"
            "  \"blocked\": null,\n"
            "  \"searches\": {},\n"
            "  \"settings\": {\n"
            "    \"serpApiKey\": \"pxk1:c2VhbGVk\",\n"
            "    \"defaultSource\": \"google\",\n"
            "    \"defaultCount\": 20\n"
            "  }\n"
            "}");

  // Lists once set are written even when empty; seeded only when true.
  d.version = 7;
  // Sets the optional to an empty list, which must be written as [] where the unset one above gave
  // null.
  d.leads.emplace();
  d.blocked = {"tel:5125550100"};
  d.searches["osm|x"].key = "osm|x";
  d.seeded = true;
  // encode goes through writeJSONValue, so here the key is expected in clear text.
  EXPECT_EQ(encode(d),
            R"({"version":7,"leads":[],"blocked":["tel:5125550100"],"searches":{"osm|x":)"
            R"({"query":"","key":"osm|x","source":"","exhausted":false,"runs":0,"found":0,)"
            R"("skipped":0,"pagesUsed":0,"firstRun":"0001-01-01T00:00:00Z",)"
            R"("lastRun":"0001-01-01T00:00:00Z"}},"settings":{"serpApiKey":"clear-key",)"
            R"("defaultSource":"google","defaultCount":20},"seeded":true})");
}

TEST(RecordsJSON, DecodingIsLenientAboutMissingNullAndUnknownKeys) {
  // Null stands for each kind of member once: a number, both optional lists, the map, the nested
  // record and the flag. "future" is an unknown key with a nested value, which has to be passed
  // over whole.
  auto d = decode<DataFile>(
      R"({"version":2,"leads":null,"blocked":null,"searches":null,"settings":null,)"
      R"("future":{"x":[1,2]},"seeded":null})");
  ASSERT_TRUE(d) << d.error().text();
  EXPECT_EQ(d->version, 2);
  EXPECT_FALSE(d->leads.has_value());
  EXPECT_FALSE(d->blocked.has_value());
  EXPECT_TRUE(d->searches.empty());

  d = decode<DataFile>(R"({"leads":[{"name":"A","emails":null,"socials":null,"extra":5},null],)"
                       R"("blocked":[null,"tel:1234567"],"searches":{"k":null,"j":{"runs":2}}})");
  ASSERT_TRUE(d) << d.error().text();
  // The result is assigned anew, so the version 2 read above must not show through.
  EXPECT_EQ(d->version, 0);
  ASSERT_TRUE(d->leads.has_value());
  ASSERT_EQ(d->leads->size(), 2u);
  EXPECT_EQ((*d->leads)[0].name, "A");
  EXPECT_THAT(encode((*d->leads)[0]), testing::HasSubstr(R"("emails":[],"socials":{})"));
  // Compares the optional with a plain list, which also fails if the optional is unset. The null
  // element keeps its place as "".
  EXPECT_EQ(d->blocked, (std::vector<std::string>{"", "tel:1234567"}));
  // The null record under "k" counts as an entry. The size is checked before the lookup below,
  // because operator[] would add a missing "j".
  ASSERT_EQ(d->searches.size(), 2u);
  EXPECT_EQ(d->searches["j"].runs, 2);
}

TEST(RecordsJSON, WrongTypesAreDecodeErrors) {
  // Each case pairs a document with its full error text. The text names the innermost record only:
  // an error inside searches, pending and emails reads "Lead.emails", with no path from the top.
  // The number 3.5 is refused for an integer field, not rounded.
  struct Case {
    std::string_view doc, error;
  } cases[] = {
      {"[]", "json: cannot read array into value of type dataFile"},
      {R"({"version":"1"})",
       "json: cannot read string into field dataFile.version of type integer"},
      {R"({"leads":5})", "json: cannot read number into field dataFile.leads of type array"},
      {R"({"leads":[{"name":5}]})", "json: cannot read number into field Lead.name of type string"},
      {R"({"leads":[7]})", "json: cannot read number into value of type Lead"},
      {R"({"leads":[{"reviews":3.5}]})",
       "json: cannot read number into field Lead.reviews of type integer"},
      {R"({"leads":[{"foundAt":"yesterday"}]})",
       R"(json: field Lead.foundAt: bad time stamp "yesterday")"},
      {R"({"blocked":[1]})", "json: cannot read number into field dataFile.blocked of type string"},
      {R"({"blocked":{}})", "json: cannot read object into field dataFile.blocked of type array"},
      {R"({"searches":[]})", "json: cannot read array into field dataFile.searches of type object"},
      {R"({"searches":{"k":{"pending":[{"emails":[1]}]}}})",
       "json: cannot read number into field Lead.emails of type string"},
      {R"({"settings":{"templates":{}}})",
       "json: cannot read object into field Settings.templates of type array"},
      {R"({"settings":{"templates":[{"body":false}]}})",
       "json: cannot read bool into field EmailTemplate.body of type string"},
      {R"({"seeded":"yes"})", "json: cannot read string into field dataFile.seeded of type bool"},
  };
  for (const auto& c : cases) {
    // Adds the document to a failure's message; without it the failing case could not be told from
    // the others.
    SCOPED_TRACE(c.doc);
    auto d = decode<DataFile>(c.doc);
    // error() may only be asked of a failed result, so a document that decodes by mistake ends the
    // test here, along with the cases after it.
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error().text(), c.error);
  }
}

}  // namespace
}  // namespace pemberlox
