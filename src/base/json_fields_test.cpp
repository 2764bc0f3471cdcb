#include "base/json_fields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_reader.h"

namespace pemberlox {
namespace {

struct Record {
  std::string name = "keep";
  int64_t big = -1;
  int small = -1;
  double rating = -1;
  bool enriched = false;
  Timestamp at;
  std::vector<std::string> emails = {"old"};
  std::map<std::string, std::string> socials = {{"old", "x"}};
  std::optional<std::string> status = "stale";
  std::optional<int64_t> count = 7;
  std::optional<bool> flag = true;
};

Status readRecord(std::string_view text, Record& r) {
  JsonDocument doc;
  if (Status s = parseJSON(text, doc); !s) return s;
  return JsonFields(doc, "Lead")
      .str("name", r.name)
      .integer("big", r.big)
      .integer("small", r.small)
      .number("rating", r.rating)
      .boolean("enriched", r.enriched)
      .time("at", r.at)
      .strings("emails", r.emails)
      .stringMap("socials", r.socials)
      .optStr("status", r.status)
      .optInteger("count", r.count)
      .optBoolean("flag", r.flag)
      .status();
}

TEST(JsonFieldsTest, ReadsKnownFields) {
  Record r;
  ASSERT_TRUE(readRecord(R"({"unknown":{"x":[1]},"flag":false,"count":3,"status":"New",
      "socials":{"x":"https://x.com/a","fb":null},"emails":["a@b.c",null],
      "at":"2026-12-15T09:30:00.12+01:00","enriched":true,"rating":4.5,
      "small":3.0,"big":-9007199254740993,"name":"Joe's <Plumbing>"})",
                         r));
  EXPECT_EQ(r.name, "Joe's <Plumbing>");
  EXPECT_EQ(r.big, -9007199254740993);
  EXPECT_EQ(r.small, 3);
  EXPECT_EQ(r.rating, 4.5);
  EXPECT_TRUE(r.enriched);
  EXPECT_EQ(r.at.format(), "2026-12-15T09:30:00.12+01:00");
  EXPECT_EQ(r.emails, (std::vector<std::string>{"a@b.c", ""}));
  EXPECT_EQ(r.socials, (std::map<std::string, std::string>{{"fb", ""}, {"x", "https://x.com/a"}}));
  EXPECT_EQ(r.status, "New");
  EXPECT_EQ(r.count, 3);
  EXPECT_EQ(r.flag, false);
}

TEST(JsonFieldsTest, MissingAndNull) {
  Record r;
  ASSERT_TRUE(readRecord(R"({"name":null,"small":null,"emails":null,"status":null})", r));
  EXPECT_EQ(r.name, "keep");  // null leaves a plain field alone
  EXPECT_EQ(r.small, -1);
  EXPECT_TRUE(r.emails.empty());    // null empties a list
  EXPECT_EQ(r.socials.size(), 1u);  // missing leaves it alone
  EXPECT_EQ(r.status, std::nullopt);
  EXPECT_EQ(r.count, std::nullopt);
  EXPECT_EQ(r.flag, std::nullopt);
  EXPECT_TRUE(r.at.isZero());
}

TEST(JsonFieldsTest, TypeErrors) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {R"({"name":5})", "json: cannot read number into field Lead.name of type string"},
      {R"({"small":3.5})", "json: cannot read number into field Lead.small of type integer"},
      {R"({"small":2147483648})", "json: cannot read number into field Lead.small of type integer"},
      {R"({"big":9223372036854775808})",
       "json: cannot read number into field Lead.big of type integer"},
      {R"({"big":1e19})", "json: cannot read number into field Lead.big of type integer"},
      {R"({"big":"1"})", "json: cannot read string into field Lead.big of type integer"},
      {R"({"rating":true})", "json: cannot read bool into field Lead.rating of type number"},
      {R"({"enriched":"yes"})", "json: cannot read string into field Lead.enriched of type bool"},
      {R"({"at":1})", "json: cannot read number into field Lead.at of type time"},
      {R"({"at":"2026-02-30T00:00:00Z"})",
       R"(json: field Lead.at: bad time stamp "2026-02-30T00:00:00Z")"},
      {R"({"emails":"a@b.c"})", "json: cannot read string into field Lead.emails of type array"},
      {R"({"emails":["a",1]})", "json: cannot read number into field Lead.emails of type string"},
      {R"({"socials":[]})", "json: cannot read array into field Lead.socials of type object"},
      {R"({"socials":{"x":{}}})",
       "json: cannot read object into field Lead.socials of type string"},
      {R"({"status":[]})", "json: cannot read array into field Lead.status of type string"},
      {R"({"count":0.5})", "json: cannot read number into field Lead.count of type integer"},
      {R"({"flag":0})", "json: cannot read number into field Lead.flag of type bool"},
      // The first error is kept; later fields are not read.
      {R"({"name":1,"small":"x"})", "json: cannot read number into field Lead.name of type string"},
      {R"([1])", "json: cannot read array into value of type Lead"},
  };
  for (const auto& c : cases) {
    Record r;
    Status s = readRecord(c.in, r);
    ASSERT_FALSE(s) << c.in;
    EXPECT_EQ(s.error().text(), c.want) << c.in;
  }
}

TEST(JsonFieldsTest, CustomReaderAndFieldsInAnyOrder) {
  JsonDocument doc;
  ASSERT_TRUE(parseJSON(R"({"c":3,"b":{"n":2},"a":1,"a2":null})", doc));
  int a = 0, c = 0, n = 0;
  bool calledForNull = false;
  JsonFields f(doc, "");
  f.integer("a", a)
      .integer("c", c)
      .custom("b",
              [&](const JsonValue& v) -> Status {
                return JsonFields(v, "Inner").integer("n", n).status();
              })
      .custom("a2", [&](const JsonValue&) -> Status {
        calledForNull = true;
        return {};
      });
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(a, 1);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(n, 2);
  EXPECT_FALSE(calledForNull);
  EXPECT_EQ(f.find("missing"), nullptr);

  f.custom("b", [&](const JsonValue& v) -> Status {
    JsonFields inner(v, "Inner");
    inner.typeError("n", v["n"], "string");
    return inner.status();
  });
  ASSERT_FALSE(f.ok());
  EXPECT_EQ(f.error()->text(), "json: cannot read number into field Inner.n of type string");
}

}  // namespace
}  // namespace pemberlox
