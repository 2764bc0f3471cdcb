/*
 * Holds the streaming reader against the document decoder. The helpers turn each way of reading
 * into one string, either the records written back as JSON or the error text, so two readers agree
 * when their strings are equal. The first test covers files that streamDataFile has to take
 * itself; the second covers files it has to give up on, where readDataFile must still end with the
 * decoder's result.
 */
#include "store/data_file_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "base/json_reader.h"
#include "base/json_writer.h"
#include "store/records_json.h"

namespace pemberlox {
namespace {

// Documents are compared through their written form, so the records need no comparison of their
// own.
std::string encode(const DataFile& d) {
  std::string out;
  JsonWriter w(out, /*indent=*/true);
  writeDataFile(w, d, d.settings.serpApiKey);
  // EXPECT, not ASSERT: a fatal check returns without a value, which a function returning a string
  // does not allow.
  EXPECT_FALSE(w.error());
  return out;
}

// What the document decoder makes of `text`: the bytes of the records it
// reads, or its error.
std::string throughDocument(std::string_view text) {
  JsonDocument doc;
  if (Status s = parseJSON(text, doc, JsonRest::kWhiteSpaceOnly); !s) return s.error().text();
  DataFile d;
  if (Status s = decodeJSON(doc, d); !s) return s.error().text();
  return encode(d);
}

// The same for readDataFile, which falls back to the document decoder when the streaming reader
// stops.
std::string throughReadDataFile(std::string_view text) {
  DataFile d;
  if (Status s = readDataFile(text, d); !s) return s.error().text();
  return encode(d);
}

// A lead holding every field, every kind of escape and numbers at the edges
// of what the reader converts.
const std::string kOddLead = std::string(R"json({
      "id": "0123456789abcdef",
      "name": "Ctl \u0001\u001f \b\f\n\r\t \"q\" \\ \/ \u003cb\u003e \u0026 <raw>&",
      "category": "sep \u2028 \u2029 raw )json") +
                             "\xe2\x80\xa8\xe2\x80\xa9" + R"json(",
      "address": "non-BMP \ud83d\ude00 raw )json" +
                             "\xf0\x9f\x98\x80" + R"json( lone \ud83d end",
      "phone": "bad bytes )json" +
                             "\xff \xc3 \xed\xa0\x80 \xf4\x90\x80\x80" + R"json(",
      "website": "https://example.com/?a=1&b=<2>",
      "emails": ["a@example.com", null, "b@example.com"],
      "socials": {"yelp": "y", "facebook": "f", "yelp": "y2", "x": null},
      "rating": 12345678901234567890123,
      "reviews": 9223372036854775807,
      "mapsUrl": "",
      "lat": -0.0,
      "lng": 1.7976931348623157e308,
      "source": "google",
      "placeId": "ChIJ",
      "cid": "123456789012345678901234567890",
      "osmId": "node/1",
      "query": "q",
      "foundAt": "2026-01-02T03:04:05.123456789-10:00",
      "status": "New",
      "notes": "",
      "updatedAt": "2026-01-02T03:04:05Z",
      "enriched": true,
      "contactName": "M",
      "contactTitle": "T",
      "contactSource": "manual",
      "contactConfidence": "high",
      "unknown": {"nested": [1, {"deep": [true, null]}], "name": 5}
    })json";

// The rest goes in after the lead list, so it has to start with a comma. fileWith("{}") alone
// gives {"version": 3, "leads": [{}]}.
std::string fileWith(std::string_view leads, std::string_view rest = "") {
  return std::string(R"({"version": 3, "leads": [)") + std::string(leads) + "]" +
         std::string(rest) + "}";
}

TEST(DataFileReaderTest, ReadsWhatTheDocumentDecoderReads) {
  // The search b appears twice. It is a key of a map, not a known field, so the reader has to take
  // it, unlike a field such as name given twice. Nulls in lists and 1e1 for a whole number have to
  // be taken too.
  const std::string settings =
      R"(, "blocked": ["tel:1", null], "searches": {"b": {"query": "q", "pending": [null, {"id": "p"}],
         "runs": 2, "firstRun": "2026-01-01T00:00:00Z"}, "a": null, "b": {"query": "second"}},
         "settings": {"serpApiKey": "k", "defaultCount": 1e1, "templates": [{"id": "t", "body": "x"}, null],
         "lastTemplate": "t"}, "seeded": true)";
  struct Case {
    const char* name;
    std::string text;
  };
  // The number cases sit at the edges: 310 digits are ten nines, a point and 300 ones, still a
  // value just under 1e10; -1e-400 is too small for a double yet no error; 1e3 has to pass as the
  // whole number 1000.
  const Case cases[] = {
      {"every field and escape", fileWith(kOddLead, settings)},
      {"empty document", "{}"},
      {"null lists", R"({"leads": null, "blocked": null, "searches": null, "settings": null})"},
      {"white space after", fileWith("{}") + " \n\t\r "},
      {"numbers as doubles",
       fileWith(R"({"rating": 1, "lat": 1234567890123456789, "lng": -12345678901234567890})")},
      {"more numbers", fileWith(R"({"rating": 1e-7, "lat": 2.5E+3, "lng": -1e-400})")},
      {"310 digits",
       fileWith(R"({"rating": )" + std::string(10, '9') + "." + std::string(300, '1') + "}")},
      {"integers",
       fileWith(R"({"reviews": -9223372036854775808}, {"reviews": -0}, {"reviews": 1e3})")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataFile streamed;
    // Checked by itself, because readDataFile would hide a stop here by falling back.
    EXPECT_TRUE(streamDataFile(c.text, streamed)) << "the plain reader gave up";
    const std::string reference = throughDocument(c.text);
    EXPECT_EQ(encode(streamed), reference);
    EXPECT_EQ(throughReadDataFile(c.text), reference);
    // What the writer made reads back to the very same bytes.
    DataFile again;
    // ASSERT, because a reader that stops leaves the document in an unspecified state.
    ASSERT_TRUE(streamDataFile(reference, again));
    EXPECT_EQ(encode(again), reference);
  }
}

TEST(DataFileReaderTest, LeavesWhatItCannotTakeToTheDocumentDecoder) {
  struct Case {
    const char* name;
    std::string text;
  };
  // The first 20 characters end inside the key "leads". A 1 with 309 zeros is 1e309, above the
  // largest double, about 1.8e308; 18446744073709551615 is 2^64 - 1, above the signed limit of
  // 9223372036854775807.
  const Case cases[] = {
      {"not an object", "[]"},
      {"a second document", "{} {}"},
      {"cut short", fileWith("{}").substr(0, 20)},
      {"number too big", fileWith(R"({"rating": 1)" + std::string(309, '0') + "}")},
      {"integer beyond 64 bits", fileWith(R"({"reviews": 18446744073709551615})")},
      {"integer with a fraction", fileWith(R"({"reviews": 1.5})")},
      {"string for a number", fileWith(R"({"rating": "4.5"})")},
      {"number for a string", fileWith(R"({"name": 1})")},
      {"object for a list", fileWith(R"({"emails": {}})")},
      {"number in a list", fileWith(R"({"emails": ["a", 1]})")},
      {"number in a map", fileWith(R"({"socials": {"a": 1}})")},
      {"lead that is a string", fileWith(R"("lead")")},
      {"bad time stamp", fileWith(R"({"foundAt": "yesterday"})")},
      // Both are wrong: the decoder names the one it reads first, not the
      // one written first.
      {"two wrong fields", fileWith(R"({"status": 1, "name": 2})")},
      {"key given twice", fileWith(R"({"name": "a", "id": "x", "name": "b"})")},
      {"wrong type given twice", fileWith(R"({"name": 1, "name": "b"})")},
      {"search that is a list", fileWith("", R"(, "searches": {"a": []})")},
      {"settings that are a string", fileWith("", R"(, "settings": "s")")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataFile streamed;
    // Only the returned value counts; the records are unspecified after false, so they are not
    // looked at.
    EXPECT_FALSE(streamDataFile(c.text, streamed));
    EXPECT_EQ(throughReadDataFile(c.text), throughDocument(c.text));
  }
}

}  // namespace
}  // namespace pemberlox
