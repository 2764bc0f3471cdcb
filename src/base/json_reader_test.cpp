/*
 * Checks the JSON reader from text to record: first whole parses into a JsonDocument, with their
 * error texts, repairs, number kinds and rule for what follows the value, then parses by events,
 * then the arena, then JsonFields, and last a round trip with the JSON writer. Tables of cases
 * drive most of it through small helpers: parseError turns a parse into one text, expectNumber
 * checks kind and value, inPieces feeds a text in cuts and returns its event log, and readRecord
 * fills a Record through one chain of JsonFields calls. The tests share no state. Several
 * expectations depend on exact byte offsets or on the preset values of Record, so changing an
 * input or a default means working the expected value out again.
 */
#include "base/json_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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

// Used to build numbers of a known length: "1" + digits(309, '0') has 310 digits and stands for
// 1e309.
std::string digits(size_t n, char d) { return std::string(n, d); }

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

// The events of a parse as one line of text, to compare two parses.
class EventLog : public JsonEvents {
 public:
  // Every event ends with "|", so "[1]" gives "[|u1|]|".
  std::string log;
  bool null() override { return add("null"); }
  bool boolean(bool b) override { return add(b ? "true" : "false"); }
  // The prefix keeps the kinds apart: 12 read as signed gives "i12" and as unsigned "u12", which
  // would otherwise look the same.
  bool number(const JsonNumber& n) override {
    switch (n.kind) {
      case JsonNumber::Kind::kSigned:
        return add("i" + std::to_string(n.i));
      case JsonNumber::Kind::kUnsigned:
        return add("u" + std::to_string(n.u));
      case JsonNumber::Kind::kDouble:
        return add("d" + std::to_string(n.d));
    }
    // Reached only for a kind that is none of the three above; it stops the parse.
    return false;
  }
  bool string(std::string_view s) override { return add("s:" + std::string(s)); }
  bool key(std::string_view k) override { return add("k:" + std::string(k)); }
  bool startObject() override { return add("{"); }
  bool endObject() override { return add("}"); }
  bool startArray() override { return add("["); }
  bool endArray() override { return add("]"); }

 private:
  // The answer is true for whatever is added, so events logged through here never stop a parse.
  // The text is copied into `log`, as the views handed to the handler do not outlive the call.
  bool add(const std::string& e) {
    log += e + "|";
    return true;
  }
};

// Parses `text` handed over in pieces of `pieceBytes`; nullopt when refused.
std::optional<std::string> inPieces(std::string_view text, size_t pieceBytes,
                                    JsonRest rest = JsonRest::kWhiteSpaceOnly,
                                    bool cutShort = false) {
  // Bytes handed out so far. The lambda holds it by reference, so each call goes on where the last
  // one stopped.
  size_t at = 0;
  const std::function<std::optional<std::string_view>()> next =
      [&]() -> std::optional<std::string_view> {
    // Fails once at least half of the text has been given out, rounded down: with 9 bytes in
    // pieces of 1, four are delivered and the fifth call gives nullopt.
    if (cutShort && at >= text.size() / 2) return std::nullopt;  // a read that failed
    // substr shortens the last piece to what is left and gives an empty view when `at` equals the
    // size, which is the end signal the parser expects.
    const std::string_view piece = text.substr(at, pieceBytes);
    // Adding the size of the piece, not `pieceBytes`, keeps `at` from passing the end, where
    // substr would throw.
    at += piece.size();
    return piece;
  };
  EventLog events;
  if (!parseJSONEventsInPieces(next, events, rest)) return std::nullopt;
  return events.log;
}

TEST(ParseJSONInPiecesTest, EveryWayOfCuttingTheTextGivesTheWholeTextsEvents) {
  // Holds the things a cut can split: raw two- and four-byte characters, escapes, a surrogate
  // pair, numbers with sign and exponent, literals, an empty key and nested empty containers. It
  // needs no repair, so reading it in pieces must give the same events as reading it whole.
  const std::string text =
      "{\"name\": \"Caf\u00e9 \\u00e9 \\\" \\ud83d\\ude00 \xf0\x9f\x98\x80\", \"n\": "
      "[-12, 18446744073709551615, 1.5e-3, 12345678901234567890123, true, false, null],"
      " \"\": {\"deep\": [[{}], []]}}  \n";
  EventLog whole;
  ASSERT_TRUE(parseJSONEvents(text, whole, JsonRest::kWhiteSpaceOnly));
  // The bound is inclusive, so the last round hands over the full text as one piece.
  for (size_t pieceBytes = 1; pieceBytes <= text.size(); ++pieceBytes) {
    // A refusal gives nullopt, which does not equal any string, so it fails here as well as a
    // wrong event would.
    EXPECT_EQ(inPieces(text, pieceBytes), whole.log) << "pieces of " << pieceBytes;
  }
}

// The broken UTF-8 inside strings and the lone surrogates are what a whole read repairs; here they
// must fail, because the pieces are read without repair. The bytes ED A0 80 have the shape of
// UTF-8 but encode a surrogate, which UTF-8 does not allow.
TEST(ParseJSONInPiecesTest, RefusesWhatAWholeReadWouldRepairOrRefuse) {
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"invalid UTF-8", "[\"a\xff\"]"},
      {"an encoded surrogate", "[\"a\xed\xa0\x80\"]"},
      {"a sequence cut short", "[\"a\xe2\x82\"]"},
      {"a four-byte sequence cut short", "[\"\xf0\x9f\x98\"]"},
      {"a lead byte at the very end", "[\"a\"]\xe2"},
      {"a lone high surrogate", R"(["\ud83d"])"},
      {"a lone low surrogate", R"(["\ude00 x"])"},
      {"a lone low surrogate after text", R"(["Joe's \ude00"])"},
      {"a lone low surrogate in a key", R"({"\ude00":1})"},
      {"text after the value", "[1] x"},
      {"a second value", "[1] [2]"},
      {"a NUL after the value", std::string("[1]\0", 4)},
      {"cut short", "[1, 2"},
      {"nothing", ""},
      {"a number beyond a double", "[1e400]"},
  };
  for (const Case& c : cases) {
    // Sizes 1 to 4 put the cuts at different places within a UTF-8 sequence or an escape, while 64
    // is longer than any text here and gives it in one piece. The result must not depend on the
    // cut.
    for (size_t pieceBytes : {1u, 2u, 3u, 4u, 64u}) {
      EXPECT_EQ(inPieces(c.text, pieceBytes), std::nullopt) << c.what << ", pieces of " << pieceBytes;
    }
  }
  // What follows the value is left alone when the rest does not matter.
  EXPECT_EQ(inPieces("[1] x", 2, JsonRest::kIgnored), "[|u1|]|");
  // A read that fails before the end refuses a whole document, even one that
  // looks whole so far; after the value, it does not matter when the rest does not.
  EXPECT_EQ(inPieces("[1]      ", 1, JsonRest::kWhiteSpaceOnly, /*cutShort=*/true), std::nullopt);
  // Both calls get the four bytes "[1] " and then the failed read. The array is already closed by
  // then, so only the rule for the rest decides the outcome.
  EXPECT_EQ(inPieces("[1]      ", 1, JsonRest::kIgnored, /*cutShort=*/true), "[|u1|]|");
}

TEST(JsonArenaTest, BlocksStayApartAndKeepTheirContents) {
  JsonArena arena;
  EXPECT_EQ(arena.Malloc(0), nullptr);
  std::vector<std::pair<char*, size_t>> blocks;
  // Sizes that cross the first chunks, the huge-page chunks and one block
  // larger than the largest chunk.
  for (size_t size : {1, 7, 8, 100, 70000, 200000, 3 << 20, 70 << 20, 5}) {
    // Odd sizes such as 1 and 7 come first so that the alignment check means something: without
    // rounding up, the block after them would start at an uneven address.
    auto* p = static_cast<char*>(arena.Malloc(size));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
    // Fills block i with the value i + 1, since `blocks` has not grown yet; a write that strays
    // into a neighbour then shows up as a wrong value.
    std::memset(p, static_cast<int>(blocks.size() + 1), size);
    blocks.emplace_back(p, size);
  }
  // The last block grows in place; an older one moves and keeps its bytes.
  auto [last, lastSize] = blocks.back();
  // Nothing was handed out after the last block, so growing it from 5 to 64 bytes only moves the
  // end of the used space.
  EXPECT_EQ(arena.Realloc(last, lastSize, 64), last);
  // Block 2 has 8 bytes, all 3, and others stand behind it, so it must be copied elsewhere. Bytes
  // 0 and 7 are the two ends of the old contents.
  auto* moved = static_cast<char*>(arena.Realloc(blocks[2].first, blocks[2].second, 1000));
  EXPECT_NE(moved, blocks[2].first);
  EXPECT_EQ(moved[0], 3);
  EXPECT_EQ(moved[7], 3);
  // Shrinking keeps the address, even though the freed tail is not handed back.
  EXPECT_EQ(arena.Realloc(moved, 1000, 10), moved);
  // First and last bytes are where overlapping blocks would spoil each other. Block 2 is checked
  // at its old address too: moving it must leave the old bytes as they were. The last block is
  // left out.
  for (size_t i = 0; i + 1 < blocks.size(); ++i) {
    auto [p, size] = blocks[i];
    EXPECT_EQ(p[0], static_cast<char>(i + 1));
    EXPECT_EQ(p[size - 1], static_cast<char>(i + 1));
  }
}

// The presets make "left alone" visible. "keep", -1 and the "old" entries show whether a read
// replaced, emptied or skipped a field, and the optionals start filled so that a reset to nullopt
// can be seen.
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
  // The document lives only in this call, so what a test looks at afterwards must be held by the
  // record itself.
  JsonDocument doc;
  // A syntax error returns here, before any field of `r` is touched.
  if (Status s = parseJSON(text, doc); !s) return s;
  // The temporary reader refers to `doc` and lasts until the end of this statement, well within
  // the document's life. The order of the chain decides which error is reported when several
  // fields are wrong.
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
  // The known members stand in exactly the reverse order of the reads in readRecord, so a lookup
  // that starts after the member found last has to wrap round to the front. "small" is written 3.0
  // to show that a double with a whole value is taken as an integer.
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
  // The preset "old" is gone: a list is replaced, not added to, and its null element becomes "".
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
  // `status` is null while `count` and `flag` are missing; all three held values before, and both
  // forms must clear them.
  EXPECT_EQ(r.status, std::nullopt);
  EXPECT_EQ(r.count, std::nullopt);
  EXPECT_EQ(r.flag, std::nullopt);
  EXPECT_TRUE(r.at.isZero());
}

// The integer cases sit one past each limit: 2147483648 is too large for an int and
// 9223372036854775808 for an int64_t, though the parser reads both as integers. For lists and maps
// the wanted type tells what was wrong: "array" or "object" for the container, "string" for an
// element. A time stamp that is text but names no real day has an error of its own, which quotes
// the text.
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
    // A fresh record for each case, so nothing read by an earlier one carries over.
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
  // The record name can be empty here because the one error expected comes from the inner reader,
  // which has its own name.
  JsonFields f(doc, "");
  // Reading a, c, then b in a text ordered c, b, a makes the search go back to the front after
  // `a`, the third member.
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

  // "b" was read before and can be read again. The inner reader is made to fail although n is a
  // number; the status it returns becomes the error of `f` unchanged, so the text names Inner.n
  // and not the outer record.
  f.custom("b", [&](const JsonValue& v) -> Status {
    JsonFields inner(v, "Inner");
    inner.typeError("n", v["n"], "string");
    return inner.status();
  });
  ASSERT_FALSE(f.ok());
  EXPECT_EQ(f.error()->text(), "json: cannot read number into field Inner.n of type string");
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
