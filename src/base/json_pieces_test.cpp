#include "base/json_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pemberlox {
namespace {

// The events of a parse as one line of text, to compare two parses.
class EventLog : public JsonEvents {
 public:
  std::string log;
  bool null() override { return add("null"); }
  bool boolean(bool b) override { return add(b ? "true" : "false"); }
  bool number(const JsonNumber& n) override {
    switch (n.kind) {
      case JsonNumber::Kind::kSigned:
        return add("i" + std::to_string(n.i));
      case JsonNumber::Kind::kUnsigned:
        return add("u" + std::to_string(n.u));
      case JsonNumber::Kind::kDouble:
        return add("d" + std::to_string(n.d));
    }
    return false;
  }
  bool string(std::string_view s) override { return add("s:" + std::string(s)); }
  bool key(std::string_view k) override { return add("k:" + std::string(k)); }
  bool startObject() override { return add("{"); }
  bool endObject() override { return add("}"); }
  bool startArray() override { return add("["); }
  bool endArray() override { return add("]"); }

 private:
  bool add(const std::string& e) {
    log += e + "|";
    return true;
  }
};

// Parses `text` handed over in pieces of `pieceBytes`; nullopt when refused.
std::optional<std::string> inPieces(std::string_view text, size_t pieceBytes,
                                    JsonRest rest = JsonRest::kWhiteSpaceOnly,
                                    bool cutShort = false) {
  size_t at = 0;
  const std::function<std::optional<std::string_view>()> next =
      [&]() -> std::optional<std::string_view> {
    if (cutShort && at >= text.size() / 2) return std::nullopt;  // a read that failed
    const std::string_view piece = text.substr(at, pieceBytes);
    at += piece.size();
    return piece;
  };
  EventLog events;
  if (!parseJSONEventsInPieces(next, events, rest)) return std::nullopt;
  return events.log;
}

TEST(ParseJSONInPiecesTest, EveryWayOfCuttingTheTextGivesTheWholeTextsEvents) {
  const std::string text =
      "{\"name\": \"Caf\u00e9 \\u00e9 \\\" \\ud83d\\ude00 \xf0\x9f\x98\x80\", \"n\": "
      "[-12, 18446744073709551615, 1.5e-3, 12345678901234567890123, true, false, null],"
      " \"\": {\"deep\": [[{}], []]}}  \n";
  EventLog whole;
  ASSERT_TRUE(parseJSONEvents(text, whole, JsonRest::kWhiteSpaceOnly));
  for (size_t pieceBytes = 1; pieceBytes <= text.size(); ++pieceBytes) {
    EXPECT_EQ(inPieces(text, pieceBytes), whole.log) << "pieces of " << pieceBytes;
  }
}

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
    for (size_t pieceBytes : {1u, 2u, 3u, 4u, 64u}) {
      EXPECT_EQ(inPieces(c.text, pieceBytes), std::nullopt)
          << c.what << ", pieces of " << pieceBytes;
    }
  }
  // What follows the value is left alone when the rest does not matter.
  EXPECT_EQ(inPieces("[1] x", 2, JsonRest::kIgnored), "[|u1|]|");
  // A read that fails before the end refuses a whole document, even one that
  // looks whole so far; after the value, it does not matter when the rest does not.
  EXPECT_EQ(inPieces("[1]      ", 1, JsonRest::kWhiteSpaceOnly, /*cutShort=*/true), std::nullopt);
  EXPECT_EQ(inPieces("[1]      ", 1, JsonRest::kIgnored, /*cutShort=*/true), "[|u1|]|");
}

}  // namespace
}  // namespace pemberlox
