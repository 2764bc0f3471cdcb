#include "base/json_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>

#include "base/json_writer.h"

namespace pemberlox {
namespace {

// Gives "ok" for a text that parses, so a case that should have failed shows up as a plain
// mismatch of texts. The default JsonRest applies here: nothing after the first value can cause an
// error.
std::string parseError(std::string_view text) {
  JsonDocument doc;
  Status s = parseJSON(text, doc);
  return s ? std::string("ok") : s.error().text();
}

// Two kinds of fault are told apart. "tru" could still have become "true", so it counts as ended
// too early, while "nul!" has a wrong byte at offset 3. Offsets start at 0 and point at the byte
// that could not be accepted: in "[1,]" the bracket after the comma is byte 3. The NUL case needs
// its length of 7 given, since a string built from the bare literal would end at the NUL.
TEST(ParseJSONTest, ErrorTexts) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", "unexpected end of JSON input"},
      {"   ", "unexpected end of JSON input"},
      {"{", "unexpected end of JSON input"},
      {"[1,", "unexpected end of JSON input"},
      {R"({"a":)", "unexpected end of JSON input"},
      {R"({"a":"bc)", "unexpected end of JSON input"},
      {R"(["\u12)", "unexpected end of JSON input"},
      {"tru", "unexpected end of JSON input"},
      {"-", "unexpected end of JSON input"},
      {"[1,]", "Invalid value. (at offset 3)"},
      {"{\"a\" 1}", "Missing a colon after a name of object member. (at offset 5)"},
      {"nul!", "Invalid value. (at offset 3)"},
      {"1e999", "Number too big to be stored in double. (at offset 0)"},
      // A raw NUL is not taken for the end of the input.
      {std::string("[\"a\0b\"]", 7), "Missing a closing quotation mark in string. (at offset 3)"},
  };
  for (const auto& c : cases) EXPECT_EQ(parseError(c.in), c.want) << c.in;
}

TEST(ParseJSONTest, ReadsFirstValueOnly) {
  JsonDocument doc;
  // The input is not NUL-terminated: the view ends before "9".
  std::string backing = R"({"a":[1,2.5,"x"]} trailing garbage, {"b":2}9)";
  // Dropping the last byte of `backing` leaves a view with a live "9" right behind it. A parser
  // that looked for a terminator instead of the view's length would read on into it.
  ASSERT_TRUE(parseJSON(std::string_view(backing).substr(0, backing.size() - 1), doc));
  ASSERT_TRUE(doc.IsObject());
  ASSERT_EQ(doc["a"].Size(), 3u);
  EXPECT_EQ(doc["a"][1].GetDouble(), 2.5);

  // The same document is used again: a successful parse replaces the object it held with the
  // number.
  ASSERT_TRUE(parseJSON("12", doc));
  EXPECT_EQ(doc.GetInt(), 12);
  // Cut inside a number: the parser must not read past the view.
  ASSERT_TRUE(parseJSON(std::string_view("123456", 2), doc));
  EXPECT_EQ(doc.GetInt(), 12);
}

// A broken sequence becomes one U+FFFD, not one for each byte: the lone E9 gives one, and so do
// the two bytes E2 82 together. The repair lengthens the text, which moves offsets. In the last
// case the byte FF at offset 2 becomes three bytes, so the closing quote is at 5, the space at 6
// and the faulty x at 7, where the input had it at 5.
TEST(ParseJSONTest, RepairsInvalidUtf8) {
  JsonDocument doc;
  ASSERT_TRUE(parseJSON("[\"caf\xE9 \xE2\x82\" , \"ok\xC3\xA9\"]", doc));
  EXPECT_EQ(std::string(doc[0].GetString()), "caf\xEF\xBF\xBD \xEF\xBF\xBD");
  EXPECT_EQ(std::string(doc[1].GetString()), "ok\xC3\xA9");
  // A repaired text still reports its real error (offsets count the repaired bytes).
  EXPECT_EQ(parseError("[\"\xFF\" x"),
            "Missing a comma or ']' after an array element. (at offset 7)");
}

TEST(ParseJSONTest, LoneSurrogateEscapesBecomeReplacementCharacters) {
  const std::string kFFFD = "\xEF\xBF\xBD";
  struct Case {
    std::string in, want;
  } cases[] = {
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},  // a proper pair stays
      {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},
      {R"("cut \ud83d")", "cut " + kFFFD},
      {R"("\ud83dx")", kFFFD + "x"},
      {R"("\ude00 low")", kFFFD + " low"},
      {R"("\ud83d\ud83d\ude00")", kFFFD + "\xF0\x9F\x98\x80"},
      {R"("\\ud83d")", "\\ud83d"},         // an escaped backslash, then plain text
      {"\"\xE9\\udc00\"", kFFFD + kFFFD},  // with invalid UTF-8 as well
  };
  for (const auto& c : cases) {
    JsonDocument doc;
    ASSERT_TRUE(parseJSON(c.in, doc)) << c.in;
    EXPECT_EQ(std::string(doc.GetString(), doc.GetStringLength()), c.want) << c.in;
  }
  // Offsets in error texts still match the input.
  EXPECT_EQ(parseError(R"(["\ud800" x])"),
            "Missing a comma or ']' after an array element. (at offset 10)");
}

// A parser that called itself for each level would use up the call stack at a million levels. The
// first text fails only at its end, with every array still open; the second closes them all and
// must succeed. Letting go of such a document must not recurse either: JsonArena sets kNeedFree to
// false, so RapidJSON does not walk the values to free them.
TEST(ParseJSONTest, DeepNestingDoesNotCrash) {
  std::string deep(1'000'000, '[');
  EXPECT_EQ(parseError(deep), "unexpected end of JSON input");
  deep += std::string(1'000'000, ']');
  JsonDocument doc;
  EXPECT_TRUE(parseJSON(deep, doc));
}

// The last number is 2^53 + 1, the first positive integer a double cannot hold, so it comes out
// right only if it never passes through a double. The third is the smallest normal double.
TEST(ParseJSONTest, FullPrecisionNumbers) {
  JsonDocument doc;
  ASSERT_TRUE(parseJSON("[0.1, 21.306944, 2.2250738585072014e-308, 9007199254740993]", doc));
  EXPECT_EQ(doc[0].GetDouble(), 0.1);
  EXPECT_EQ(doc[1].GetDouble(), 21.306944);
  EXPECT_EQ(doc[2].GetDouble(), 2.2250738585072014e-308);
  EXPECT_EQ(doc[3].GetInt64(), 9007199254740993);
}

// What a number reads as: an integer kind, a double, or the error text.
struct NumberCase {
  std::string text;
  // The alternative held picks the check in expectNumber, so the exact type in a case matters:
  // uint64_t{7} asks for an integer read as unsigned, 7.5 for a double, and a string for a failure
  // with that text.
  std::variant<int64_t, uint64_t, double, std::string> want;
};

std::string digits(size_t n, char d) {
  return std::string(n, d);
}

// Returns void because the ASSERT macros leave the function with a bare return. A failed case
// therefore ends only this call, and the loop over the table goes on with the next one.
void expectNumber(const NumberCase& c) {
  // Cases run to 10,000 digits, so failure messages show the first 80 characters at most.
  const std::string shown = c.text.size() > 80 ? c.text.substr(0, 80) + "..." : c.text;
  JsonDocument doc;
  Status s = parseJSON(c.text, doc);
  // A refused number leaves no value to look at, so the check ends here after comparing the error
  // text.
  if (const auto* err = std::get_if<std::string>(&c.want)) {
    ASSERT_FALSE(s) << shown;
    EXPECT_EQ(s.error().text(), *err) << shown;
    return;
  }
  ASSERT_TRUE(s) << shown << ": " << s.error().text();
  const JsonValue& v = doc.IsObject() ? doc.MemberBegin()->value : doc;
  if (const auto* i = std::get_if<int64_t>(&c.want)) {
    // The kind is checked as well as the value, because GetDouble also converts integers: without
    // IsDouble, a number that had turned from integer to double, or back, could pass.
    ASSERT_TRUE(v.IsInt64() && !v.IsDouble()) << shown;
    EXPECT_EQ(v.GetInt64(), *i) << shown;
  } else if (const auto* u = std::get_if<uint64_t>(&c.want)) {
    ASSERT_TRUE(v.IsUint64() && !v.IsDouble()) << shown;
    EXPECT_EQ(v.GetUint64(), *u) << shown;
  } else {
    const double d = std::get<double>(c.want);
    ASSERT_TRUE(v.IsDouble()) << shown;
    EXPECT_EQ(v.GetDouble(), d) << shown;
    // -0.0 == 0.0 holds, so only the sign bit shows that "-0.0" kept its sign.
    EXPECT_EQ(std::signbit(v.GetDouble()), std::signbit(d)) << shown;
  }
}

// Integers that fit 64 bits stay integers; everything else is the double
// nearest to the text (the compiler's reading of the same literal), however
// many digits it has; a number beyond the largest double is refused.
TEST(ParseJSONTest, NumbersOfAnyLength) {
  // Offset 0 fits the cases where the number starts the text. The error points at the start of the
  // number, not at the digit or exponent that made it too large, so the case inside {"a": expects
  // 5 and the one after "[1, " expects 4.
  const std::string kTooBig = "Number too big to be stored in double. (at offset 0)";
  // Digits and exponent must be weighed together, since neither alone tells the size. With 398
  // zeros after the point, the 1 stands for 1e-399, and e390 brings it back to 1e-9. At the low
  // end, half of the smallest double is the dividing line: 2.4703282292062327e-324 lies just below
  // it and reads as 0, while the same number ending in 8 lies just above and reads as 5e-324.
  const NumberCase cases[] = {
      // Once read outside RapidJSON's table of powers of ten.
      {R"({"a":99999999999999999999999999999999999999999999999931348623157e308})",
       "Number too big to be stored in double. (at offset 5)"},
      {"99999999999999999999999999999999999999999999999931348623157e-308",
       99999999999999999999999999999999999999999999999931348623157e-308},
      // 1 digit.
      {"7", uint64_t{7}},
      {"-7", int64_t{-7}},
      {"-0", int64_t{0}},
      {"7.5", 7.5},
      {"-0.0", -0.0},
      {"7e2", 700.0},
      {"7E-2", 0.07},
      {"0e-400", 0.0},
      {"0e400", kTooBig},  // the parser's own limit on exponents
      // 19 digits.
      {"9223372036854775807", uint64_t{9223372036854775807}},
      {"-9223372036854775808", int64_t{-9223372036854775807 - 1}},
      {"1234567890123456789.5", 1234567890123456789.5},
      {"1234567890123456789e-19", 0.1234567890123456789},
      // 20 digits: the unsigned range ends, doubles begin.
      {"18446744073709551615", uint64_t{18446744073709551615u}},
      {"18446744073709551616", 18446744073709551616.0},
      {"-12345678901234567890", -12345678901234567890.0},
      {"1234567890.1234567890e+5", 1234567890.1234567890e+5},
      // 21 digits.
      {"123456789012345678901", 123456789012345678901.0},
      {"12345678901234567890.1", 12345678901234567890.1},
      {"-123456789012345678901E-21", -0.123456789012345678901},
      // 310 digits.
      {"1" + digits(309, '0'), kTooBig},
      {"1." + digits(308, '0'), 1.0},
      {"0." + digits(308, '0') + "1", 1e-309},  // below the normal range
      {"1." + digits(307, '0') + "1e300", 1e300},
      // 400 digits.
      {digits(400, '9'), kTooBig},
      {"0." + digits(397, '0') + "11", 0.0},  // too close to zero for any double
      {"-0." + digits(397, '0') + "11", -0.0},
      {"4." + digits(398, '4') + "e-300", 4.444444444444444444444e-300},
      {"0." + digits(398, '0') + "1e390", 1e-9},
      // 10,000 digits.
      {digits(10'000, '1'), kTooBig},
      {"1." + digits(9'998, '1'), 1.1111111111111111111},
      {"0." + digits(9'998, '0') + "1", 0.0},
      {"0." + digits(9'998, '3') + "e5", 33333.333333333333333},
      {"0." + digits(9'998, '0') + "1e9990", 1e-9},
      // Around the ends of the range, where the rounding must be exact.
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"1.7976931348623158e308", 1.7976931348623157e308},
      {"1.7976931348623159e308", kTooBig},
      {"-1.8e308", kTooBig},
      {"0.1e309", 1e308},
      {"[1, 10.0e308]", "Number too big to be stored in double. (at offset 4)"},
      {"1e309", kTooBig},
      {"2.4703282292062327e-324", 0.0},
      {"2.4703282292062328e-324", 5e-324},
      {"7.761222029729975288E-342", 0.0},
      {"2.2250738585072011e-308", 2.2250738585072011e-308},
      {"1e-2147483648", 0.0},
      {"1e-99999999999", 0.0},
  };
  for (const auto& c : cases) expectNumber(c);
}

// The data file must be one document: a second one after it would be lost
// at the next save. Request bodies keep only their first value.
TEST(ParseJSONTest, WhatFollowsTheFirstValue) {
  // The offset expected is that of the first byte that is not white space after the value:
  // "[1]\n\n[2]" has its value in bytes 0 to 2 and two line feeds, which gives 5. A NUL is not
  // white space, and its case needs the explicit length of 8 to keep it.
  struct Case {
    std::string in;
    std::string whole;  // the error of a whole document, "ok" when none
  } cases[] = {
      {"{\"a\":1} \n\t\r ", "ok"},
      {"{\"a\":1}{\"a\":2}",
       "The document root must not be followed by other values. (at offset 7)"},
      {"[1]\n\n[2]", "The document root must not be followed by other values. (at offset 5)"},
      {"{\"a\":1} x", "The document root must not be followed by other values. (at offset 8)"},
      {std::string("{\"a\":1}\0", 8),
       "The document root must not be followed by other values. (at offset 7)"},
      {"12 3", "The document root must not be followed by other values. (at offset 3)"},
      {"{\"a\":1} \xFF", "The document root must not be followed by other values. (at offset 8)"},
      {"{\"a\":1", "unexpected end of JSON input"},
  };
  for (const auto& c : cases) {
    JsonDocument doc;
    Status whole = parseJSON(c.in, doc, JsonRest::kWhiteSpaceOnly);
    EXPECT_EQ(whole ? std::string("ok") : whole.error().text(), c.whole) << c.in;
    // Only these texts are refused for what follows the value, so only they must pass under the
    // default rule. The text that is cut short has no complete first value and would fail either
    // way.
    if (c.whole.starts_with("The document root")) {
      ASSERT_TRUE(parseJSON(c.in, doc)) << c.in;  // the first value alone is fine
      EXPECT_FALSE(doc.IsNull()) << c.in;
    }
  }
  // A refused text leaves the document as it was.
  JsonDocument doc;
  // "[1] [2]" is refused only after its first value was read without fault, so this also shows
  // that a finished value does not reach `doc` until the rule for the rest has been checked.
  ASSERT_TRUE(parseJSON("5", doc));
  EXPECT_FALSE(parseJSON("[1] [2]", doc, JsonRest::kWhiteSpaceOnly));
  EXPECT_EQ(doc.GetInt(), 5);
}

// What the writer writes, the reader reads back to the same values, and
// writing those again gives the same bytes.
TEST(JsonRoundTripTest, WriterThenReader) {
  // The length of 9 keeps the embedded NUL and the two control characters after it; without it the
  // text would end at "nul".
  const std::string texts[] = {"",
                               "plain",
                               "quote\" back\\ nl\n tab\t",
                               std::string("nul\0ctl\x01\x1f", 9),
                               "<a href=\"?a&b\">",
                               "\xE2\x80\xA8\xE2\x80\xA9 caf\xC3\xA9 \xF0\x9F\x98\x80"};
  // -0 is left out: RapidJSON reads "-0" as the integer 0.
  const double numbers[] = {0,        0.1,  1.0 / 3, -157.8583,     1e-7,
                            1.5e-300, 1e21, 2.5e300, 123456789.125, 5e-324};
  // Indented and compact output differ only in white space, so both must read back to the same
  // values.
  for (bool indent : {true, false}) {
    std::string out;
    JsonWriter w(out, indent);
    w.beginObject();
    w.key("texts");
    w.beginArray();
    for (const auto& t : texts) w.string(t);
    w.endArray();
    w.key("numbers");
    w.beginArray();
    for (double d : numbers) w.number(d);
    w.endArray();
    w.key("int");
    // The smallest int64_t, written as a subtraction because 9223372036854775808 without its sign
    // does not fit a signed 64-bit literal.
    w.integer(-9223372036854775807 - 1);
    w.endObject();
    ASSERT_FALSE(w.error());

    JsonDocument doc;
    ASSERT_TRUE(parseJSON(out, doc));
    const auto& ts = doc["texts"];
    ASSERT_EQ(ts.Size(), std::size(texts));
    for (size_t i = 0; i < std::size(texts); ++i) {
      // The length is passed along because one of the texts contains a NUL, where a C string would
      // end.
      EXPECT_EQ(std::string(ts[i].GetString(), ts[i].GetStringLength()), texts[i]);
    }
    const auto& ns = doc["numbers"];
    std::string again;
    for (size_t i = 0; i < std::size(numbers); ++i) {
      EXPECT_EQ(ns[i].GetDouble(), numbers[i]) << i;
      // Catches a zero that came back negative, which the comparison above would accept.
      EXPECT_EQ(std::signbit(ns[i].GetDouble()), std::signbit(numbers[i])) << i;
      appendJsonNumber(again, ns[i].GetDouble());
      again += ' ';
    }
    // The numbers are compared with fixed text, which also pins their form: 1.0 / 3 takes 16
    // digits, and 1e21 is written with a signed exponent as 1e+21.
    EXPECT_EQ(again,
              "0 0.1 0.3333333333333333 -157.8583 1e-7 1.5e-300 1e+21 2.5e+300 "
              "123456789.125 5e-324 ");
    EXPECT_EQ(doc["int"].GetInt64(), -9223372036854775807 - 1);
  }
}

}  // namespace
}  // namespace pemberlox
