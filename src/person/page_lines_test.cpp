/*
 * Checks which parts of a page pageLines keeps and where it ends a line. A table covers tags,
 * dropped elements and decoding; two further tests cover the length limit and pages whose bytes
 * were not valid UTF-8. Expected values are whole lists, so a line too many fails as surely as a
 * missing one.
 */
#include "person/page_lines.h"

#include <gtest/gtest.h>

#include "base/utf8.h"

namespace pemberlox {
namespace {

using Lines = std::vector<std::string>;

TEST(PageLines, VisibleTextAsLines) {
  // Some results follow from the order of steps. A tag becomes a blank, which leaves one before
  // the comma in "Lopez , Owner". References are decoded after the tags are gone but before the
  // split, so "&#10;" ends a line.
  struct Case {
    std::string what, body;
    Lines want;
  } cases[] = {
      {"block tags end lines, other tags become blanks",
       "<html><body><h1>Our <em>Team</em></h1><div class=x><p>Maria <b>Lopez</b>, Owner</p>"
       "<br/>Ana Ruiz<BR>Office Manager</div><span>a</span><span>b</span></body></html>",
       {"Our Team", "Maria Lopez , Owner", "Ana Ruiz", "Office Manager", "a b"}},
      {"scripts, styles, fallbacks and drawings go with their text",
       "<p>One</p><script type=\"text/javascript\">\nvar owner = \"Maria Lopez, Owner\";\n</script>"
       "<STYLE>p{}</STYLE><noscript><p>Enable scripts</p></noscript>"
       "<svg viewBox=\"0 0 1 1\"><text>Ana Ruiz</text></svg><p>Two</p>",
       {"One", "Two"}},
      {"quotations and testimonial or review blocks go",
       "<p>One</p><blockquote cite=x><p>Best plumber! Maria Lopez, Owner</p></blockquote>"
       "<section id=\"customer-reviews\">Ana Ruiz, Owner</section>"
       "<li class='quote big'>Eva Diaz, CEO</li><p>Two</p>",
       {"One", "Two"}},
      {"a testimonial ends at the first closing tag of its kind",
       "<div class=\"testimonial\"><p>Great work!</p>Maria Lopez, Owner</div>",
       {"Maria Lopez, Owner"}},
      {"a class not about quotes stays",
       "<div class=\"team\">Maria Lopez, Owner</div>",
       {"Maria Lopez, Owner"}},
      {"references decoded, blanks collapsed, ends trimmed",
       "<p> Maria&nbsp;&nbsp;Lopez&#x2C;\t Owner &amp; CEO </p><p>Caf&eacute;</p>"
       "<p>Line&#10;break</p>",
       {"Maria Lopez, Owner & CEO", "Caf\xC3\xA9", "Line", "break"}},
      {"no markup at all", "Maria Lopez\r\nOwner\n\n \n", {"Maria Lopez", "Owner"}},
      {"an unclosed script is no script",
       "<p>One</p><script>var a = 1;<p>Two</p>",
       {"One", "var a = 1;", "Two"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pageLines(c.body), c.want);
  }
}

TEST(PageLines, LongLinesAreDropped) {
  // The limit is inclusive: 599 bytes stay and 600 are dropped, without a trace in the list.
  const std::string fits(kMaxLineBytes, 'a');
  const std::string tooLong(kMaxLineBytes + 1, 'b');
  const std::string prose(700, 'c');
  EXPECT_EQ(pageLines("<p>" + fits + "</p><p>" + tooLong + "</p><p>" + prose + "</p><p>End</p>"),
            (Lines{fits, "End"}));
  // Blanks collapse before the length is measured.
  EXPECT_EQ(pageLines("<p>a" + std::string(1000, ' ') + "b</p>"), (Lines{"a b"}));
}

TEST(PageLines, Latin1BytesInHiddenPartsLeaveNoTrace) {
  // A Latin-1 page as the fetcher hands it over: invalid bytes made U+FFFD.
  const std::string raw =
      "<html><head><script>var s = 'caf\xE9 \xAB"
      "d\xE9j\xE0 vu\xBB';</script></head><body>"
      "<div class=\"testimonial-card\">\xAB Tr\xE8s bien! \xBB \x97 Mar\xED"
      "a L\xF3pez, Owner</div>"
      "<p>Aloha Cleaning</p><p>Maria Lopez</p><p>Owner</p></body></html>";
  // RE2 matches whole UTF-8 characters, so ".*?" cannot cross an invalid byte. Without this repair
  // the script and testimonial patterns would not match, and their text would appear as lines.
  const std::string body = toValidUtf8(raw);
  // Makes sure the input really held invalid bytes; otherwise the checks below would prove
  // nothing.
  ASSERT_NE(body.find("\xEF\xBF\xBD"), std::string::npos);
  const Lines lines = pageLines(body);
  EXPECT_EQ(lines, (Lines{"Aloha Cleaning", "Maria Lopez", "Owner"}));
  for (const std::string& l : lines) EXPECT_TRUE(isValidUtf8(l));
}

}  // namespace
}  // namespace pemberlox
