#include "base/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace pemberlox {
namespace {

std::string str(std::string_view s) {
  std::string out;
  appendJsonString(out, s);
  return out;
}

std::string num(double v) {
  std::string out;
  EXPECT_TRUE(appendJsonNumber(out, v));
  return out;
}

TEST(JsonWriterTest, StringEscapes) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
      {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
      {"<a href=\"x\">&amp;</a>", R"("\u003ca href=\"x\"\u003e\u0026amp;\u003c/a\u003e")"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      {"a\xE2\x80\xA8"
       "b\xE2\x80\xA9"
       "c",
       R"("a\u2028b\u2029c")"},
      // U+2027 and U+202A sit next to the line separators but are not escaped.
      {"\xE2\x80\xA7\xE2\x80\xAA", "\"\xE2\x80\xA7\xE2\x80\xAA\""},
      // Invalid bytes: one \ufffd per byte that does not begin a valid sequence.
      {"a\xFF"
       "b",
       R"("a\ufffdb")"},
      {"\xC3", R"("\ufffd")"},
      {"\xE2\x82"
       "x",
       R"("\ufffd\ufffdx")"},
      {"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},            // a surrogate
      {"\xC0\xAF", R"("\ufffd\ufffd")"},                      // overlong "/"
      {"\xF4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},  // past U+10FFFF
      {"\xF0\x9F\x98\x80\x80<", "\"\xF0\x9F\x98\x80\\ufffd\\u003c\""},
  };
  for (const auto& c : cases) EXPECT_EQ(str(c.in), c.want) << c.in;
}

// Plain text is looked at in blocks; whatever needs care must be found at
// any place in a block, in the tail after the last block, and as the first
// or last byte of the string.
TEST(JsonWriterTest, EscapesAreFoundAtEveryPlaceInLongText) {
  struct Special {
    std::string in, want;
  } specials[] = {
      {"\"", "\\\""},
      {"\\", "\\\\"},
      {"<", "\\u003c"},
      {">", "\\u003e"},
      {"&", "\\u0026"},
      {"\n", "\\n"},
      {std::string(1, '\x01'), "\\u0001"},
      {std::string(1, '\x1f'), "\\u001f"},
      {"\xc3\xa9", "\xc3\xa9"},  // é, kept as it is
      {"\xe2\x80\xa8", "\\u2028"},
      {"\xff", "\\ufffd"},  // no sequence starts with it
      {"\x7f", "\x7f"},     // DEL is plain text in JSON
      {" ", " "},
  };
  for (const Special& sp : specials) {
    for (size_t length : {1u, 2u, 7u, 8u, 9u, 12u, 15u, 16u, 17u, 20u, 31u, 32u, 33u, 47u}) {
      for (size_t at = 0; at < length; ++at) {
        const std::string in = std::string(at, 'a') + sp.in + std::string(length - at - 1, 'b');
        const std::string want =
            "\"" + std::string(at, 'a') + sp.want + std::string(length - at - 1, 'b') + "\"";
        std::string out;
        appendJsonString(out, in);
        ASSERT_EQ(out, want) << "special " << sp.want << " at " << at << " of " << length;
      }
    }
  }
}

// After an escape the rest of a short text, or the tail of a long one, is
// looked at again in loads that also cover the bytes before: only what
// follows the escape may count.
TEST(JsonWriterTest, TwoEscapesInShortTextsAndTails) {
  for (size_t length = 2; length <= 40; ++length) {
    for (size_t a = 0; a < length; ++a) {
      for (size_t b = a + 1; b < length; ++b) {
        std::string in(length, 'x'), want = "\"";
        in[a] = '"';
        in[b] = '<';
        for (char c : in) want += c == '"' ? "\\\"" : c == '<' ? "\\u003c" : std::string(1, c);
        want += "\"";
        ASSERT_EQ(str(in), want) << "escapes at " << a << " and " << b << " of " << length;
      }
    }
  }
}

TEST(JsonWriterTest, Numbers) {
  struct Case {
    double in;
    const char* want;
  } cases[] = {
      {0, "0"},
      {-0.0, "-0"},
      {1, "1"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {1.0 / 3, "0.3333333333333333"},
      {21.3069, "21.3069"},
      {-157.8583, "-157.8583"},
      {4.7, "4.7"},
      {1e-6, "0.000001"},
      {9.99e-7, "9.99e-7"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {1.5e-10, "1.5e-10"},
      {123456789012345678.0, "123456789012345680"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {-2.5e300, "-2.5e+300"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
  };
  for (const auto& c : cases) EXPECT_EQ(num(c.in), c.want) << c.want;

  std::string out = "x";
  EXPECT_FALSE(appendJsonNumber(out, std::nan("")));
  EXPECT_FALSE(appendJsonNumber(out, INFINITY));
  EXPECT_EQ(out, "x");
}

// The document shape used by the tests below, written with either form.
void writeSample(JsonWriter& w) {
  w.beginObject();
  w.key("a");
  w.integer(1);
  w.key("list");
  w.beginArray();
  w.integer(-9223372036854775807 - 1);
  w.number(2.5);
  w.string("x<y");
  w.boolean(true);
  w.boolean(false);
  w.null();
  w.beginObject();
  w.endObject();
  w.beginArray();
  w.endArray();
  w.endArray();
  w.key("empty");
  w.beginObject();
  w.endObject();
  w.key("nested");
  w.beginObject();
  w.key("k");
  w.beginArray();
  w.integer(1);
  w.endArray();
  w.endObject();
  w.endObject();
}

TEST(JsonWriterTest, IndentedAndCompactForms) {
  std::string indented;
  JsonWriter wi(indented, true);
  writeSample(wi);
  EXPECT_FALSE(wi.error());
  EXPECT_EQ(indented,
            "{\n"
            "  \"a\": 1,\n"
            "  \"list\": [\n"
            "    -9223372036854775808,\n"
            "    2.5,\n"
            "    \"x\\u003cy\",\n"
            "    true,\n"
            "    false,\n"
            "    null,\n"
            "    {},\n"
            "    []\n"
            "  ],\n"
            "  \"empty\": {},\n"
            "  \"nested\": {\n"
            "    \"k\": [\n"
            "      1\n"
            "    ]\n"
            "  }\n"
            "}");

  std::string compact = "prefix ";
  JsonWriter wc(compact, false);
  writeSample(wc);
  EXPECT_EQ(compact,
            R"(prefix {"a":1,"list":[-9223372036854775808,2.5,"x\u003cy",true,false,null,{},[]],)"
            R"("empty":{},"nested":{"k":[1]}})");
}

TEST(JsonWriterTest, TopLevelScalarsAndEmptyContainers) {
  std::string out;
  JsonWriter w(out, true);
  w.beginArray();
  w.endArray();
  EXPECT_EQ(out, "[]");
  out.clear();
  JsonWriter s(out, true);
  s.string("a&b");
  EXPECT_EQ(out, R"("a\u0026b")");
}

TEST(JsonWriterTest, NonFiniteNumbersAreAnError) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {{std::nan(""), "json: unsupported value: NaN"},
               {INFINITY, "json: unsupported value: +Inf"},
               {-INFINITY, "json: unsupported value: -Inf"}};
  for (const auto& c : cases) {
    std::string out;
    JsonWriter w(out, false);
    w.beginArray();
    w.number(c.v);
    w.number(1);
    w.number(-INFINITY);  // the first error is the one kept
    w.endArray();
    ASSERT_TRUE(w.error());
    EXPECT_EQ(w.error()->text(), c.text);
    EXPECT_EQ(out, "[null,1,null]");
  }
}

}  // namespace
}  // namespace pemberlox
