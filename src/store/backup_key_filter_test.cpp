/*
 * Runs BackupKeyFilter over small JSON texts and compares the bytes that come out with the bytes
 * wanted. The helper feeds a text in pieces and joins what add and finish return, so one table of
 * cases serves for whole texts and for cuts at any byte. The last test drives the filter by hand
 * to see what it holds back and when it returns the caller's own bytes.
 */
#include "store/backup_key_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pemberlox {
namespace {

// A seal that shows what it was given; "fail" cannot be sealed.
std::optional<std::string> testSeal(std::string_view clear) {
  if (clear == "fail") return std::nullopt;
  return "pxk1:sealed(" + std::string(clear) + ")";
}

// The filter's output for `text` cut into pieces at `cuts`.
std::string filtered(std::string_view text, const std::vector<size_t>& cuts) {
  BackupKeyFilter f(testSeal);
  std::string out;
  size_t from = 0;
  for (size_t cut : cuts) {
    // The cuts must ascend. The view add returns is valid only until the next call, so its bytes
    // are copied at once.
    out.append(f.add(text.substr(from, cut - from)));
    from = cut;
  }
  out.append(f.add(text.substr(from)));
  out.append(f.finish());
  return out;
}

TEST(BackupKeyFilter, SealsOnlyAClearKeyInTheDocumentsSettings) {
  // Where nothing is to be sealed, want repeats in exactly, spaces and escapes included.
  struct Case {
    const char* what;
    std::string in, want;
  } cases[] = {
      {"a clear key", R"J({"version": 1, "settings": {"serpApiKey": "k-1", "defaultCount": 20}})J",
       R"J({"version": 1, "settings": {"serpApiKey": "pxk1:sealed(k-1)", "defaultCount": 20}})J"},
      {"indented, after leads and searches",
       "{\n  \"leads\": [\n    {\"name\": \"A \\\"quoted\\\" {[\", \"serpApiKey\": \"lead\"}\n"
       "  ],\n  \"searches\": {\"q\": {\"settings\": {\"serpApiKey\": \"deep\"}}},\n"
       "  \"settings\": {\n    \"serpApiKey\": \"abc123\"\n  }\n}",
       "{\n  \"leads\": [\n    {\"name\": \"A \\\"quoted\\\" {[\", \"serpApiKey\": \"lead\"}\n"
       "  ],\n  \"searches\": {\"q\": {\"settings\": {\"serpApiKey\": \"deep\"}}},\n"
       "  \"settings\": {\n    \"serpApiKey\": \"pxk1:sealed(abc123)\"\n  }\n}"},
      {"escaped key names and value", R"J({"sett\u0069ngs": {"serp\u0041piKey": "a\/b\u0063"}})J",
       R"J({"sett\u0069ngs": {"serp\u0041piKey": "pxk1:sealed(a/bc)"}})J"},
      {"the sealed text is written as JSON", R"J({"settings": {"serpApiKey": "<&>"}})J",
       R"J({"settings": {"serpApiKey": "pxk1:sealed(\u003c\u0026\u003e)"}})J"},
      {"already protected", R"J({"settings": {"serpApiKey": "pxk1:AAAA"}})J",
       R"J({"settings": {"serpApiKey": "pxk1:AAAA"}})J"},
      {"empty", R"J({"settings": {"serpApiKey": "", "x": "k"}})J",
       R"J({"settings": {"serpApiKey": "", "x": "k"}})J"},
      {"cannot be sealed", R"J({"settings": {"serpApiKey": "fail"}})J",
       R"J({"settings": {"serpApiKey": "fail"}})J"},
      {"not a text", R"J({"settings": {"serpApiKey": null, "other": "serpApiKey"}})J",
       R"J({"settings": {"serpApiKey": null, "other": "serpApiKey"}})J"},
      {"a value named like the key", R"J({"settings": {"lastTemplate": "serpApiKey", "a": "b"}})J",
       R"J({"settings": {"lastTemplate": "serpApiKey", "a": "b"}})J"},
      {"nested deeper in settings", R"J({"settings": {"templates": [{"serpApiKey": "t"}]}})J",
       R"J({"settings": {"templates": [{"serpApiKey": "t"}]}})J"},
      {"settings given twice",
       R"J({"settings": {"serpApiKey": "a"}, "settings": {"serpApiKey": "b"}})J",
       R"J({"settings": {"serpApiKey": "pxk1:sealed(a)"}, "settings": {"serpApiKey": "pxk1:sealed(b)"}})J"},
      {"not the document's settings", R"J([{"settings": {"serpApiKey": "k"}}])J",
       R"J([{"settings": {"serpApiKey": "k"}}])J"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(filtered(c.in, {}), c.want);
    // Cut anywhere, into two pieces or into single bytes, the output is the same.
    for (size_t cut = 0; cut <= c.in.size(); ++cut) {
      ASSERT_EQ(filtered(c.in, {cut}), c.want) << "cut at " << cut;
    }
    std::vector<size_t> bytes;
    // Starting at 1 gives n - 1 cuts for n bytes, thus n pieces of one byte each.
    for (size_t i = 1; i < c.in.size(); ++i) bytes.push_back(i);
    EXPECT_EQ(filtered(c.in, bytes), c.want);
  }
}

TEST(BackupKeyFilter, PiecesWithNothingToChangePassAsTheyAre) {
  BackupKeyFilter f(testSeal);
  const std::string first = R"J({"leads": [{"name": "a"}], "settings": {"serpApiKey": ")J";
  // The text ends with the quote that opens the value, and that quote is held back. The result is
  // a view of the filter's buffer, so it has to be checked before the next add.
  const std::string_view out = f.add(first);
  EXPECT_EQ(out, R"J({"leads": [{"name": "a"}], "settings": {"serpApiKey": )J");
  EXPECT_EQ(f.add("k\"}"), "\"pxk1:sealed(k)\"}");
  const std::string rest = "\n\n";
  EXPECT_EQ(f.add(rest).data(), rest.data());  // no copy
  EXPECT_EQ(f.finish(), "");

  // A text that ends inside the value gives it back as it was.
  BackupKeyFilter cut(testSeal);
  // Copied into a string because the next add reuses the buffer. That add returns nothing while
  // the value is open, and finish then hands back the quote and abc.
  std::string all(cut.add(first));
  all.append(cut.add("abc"));
  all.append(cut.finish());
  EXPECT_EQ(all, first + "abc");
}

}  // namespace
}  // namespace pemberlox
