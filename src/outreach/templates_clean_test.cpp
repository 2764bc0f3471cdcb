/*
 * Checks cleanTemplates on whole lists: the size limits with their messages, the ids given out,
 * and the trimming and cutting of each text field. The tmpl helper supplies harmless values for
 * fields a test does not care about, and isFreshId tells a drawn id from one that was kept.
 */
#include "outreach/templates_clean.h"

#include <gtest/gtest.h>

#include <string>

#include "base/code_points.h"

namespace pemberlox {
namespace {

EmailTemplate tmpl(std::string id, std::string name = "Name", std::string subject = "Subject",
                   std::string body = "Body") {
  return {std::move(id), std::move(name), std::move(subject), std::move(body)};
}

// A fresh id is expected to be 16 lower-case hex digits. The length matters: "abc" consists of hex
// digits too, but is too short to pass as a drawn id.
bool isFreshId(const std::string& id) {
  return id.size() == 16 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(CleanTemplates, RefusesAnEmptyListAndMoreThanThirty) {
  auto none = cleanTemplates({});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().userMsg(), "Keep at least one email template.");

  std::vector<EmailTemplate> list;
  for (int i = 0; i < 31; ++i) list.push_back(tmpl("t" + std::to_string(i)));
  auto tooMany = cleanTemplates(list);
  ASSERT_FALSE(tooMany);
  EXPECT_EQ(tooMany.error().userMsg(), "You can save up to 30 email templates.");

  // Dropping one of the 31 leaves exactly the limit, which must still be accepted.
  list.pop_back();
  auto thirty = cleanTemplates(list);
  ASSERT_TRUE(thirty);
  EXPECT_EQ(thirty->size(), 30u);
}

TEST(CleanTemplates, GivesEveryTemplateAUniqueIdOfAtMostFortyBytes) {
  const std::string forty(40, 'a');
  const std::string fortyOne(41, 'b');
  // " abc " is trimmed before it is compared, so it repeats the first id and is replaced. The
  // 40-byte id is the longest one kept; 41 bytes and blanks alone each lead to a fresh id.
  auto out = cleanTemplates(
      {tmpl("abc"), tmpl(" abc "), tmpl(forty), tmpl(fortyOne), tmpl("  "), tmpl("first-contact")});
  ASSERT_TRUE(out);
  ASSERT_EQ(out->size(), 6u);
  EXPECT_EQ((*out)[0].id, "abc");
  EXPECT_TRUE(isFreshId((*out)[1].id)) << (*out)[1].id;
  EXPECT_EQ((*out)[2].id, forty);
  EXPECT_TRUE(isFreshId((*out)[3].id)) << (*out)[3].id;
  EXPECT_TRUE(isFreshId((*out)[4].id)) << (*out)[4].id;
  EXPECT_EQ((*out)[5].id, "first-contact");
  for (size_t i = 0; i < out->size(); ++i)
    for (size_t j = i + 1; j < out->size(); ++j) EXPECT_NE((*out)[i].id, (*out)[j].id);
}

TEST(CleanTemplates, AnIdDrawnForAnEarlierTemplateIsRememberedToo) {
  // The second template is given a fresh id; a third sent with that same id
  // must not keep it.
  auto first = cleanTemplates({tmpl("x"), tmpl("x")});
  ASSERT_TRUE(first);
  const std::string drawn = (*first)[1].id;
  auto again = cleanTemplates({tmpl("x"), tmpl("x"), tmpl(drawn)});
  ASSERT_TRUE(again);
  EXPECT_NE((*again)[1].id, (*again)[2].id);
  EXPECT_NE((*again)[0].id, (*again)[2].id);
}

TEST(CleanTemplates, TrimsAndCutsInCodePointsKeepingTheBodyAsSent) {
  // Trimming must come before cutting: the name then keeps 60 letters, whereas cutting first would
  // spend one place on the blank and leave 59.
  const std::string longName = std::string(" ") + std::string(70, 'n');
  std::string subject301;
  for (int i = 0; i < 301; ++i) subject301 += "é";  // two bytes each
  std::string body;
  for (int i = 0; i < 20001; ++i) body += "€";  // three bytes each
  auto out = cleanTemplates({tmpl("a", "   ", " \t Hi {business} \n", "\n\n  Hello  \n"),
                             tmpl("b", longName, subject301, body),
                             tmpl("c", "\u00a0Offer\u3000", "", "")});
  ASSERT_TRUE(out);
  const EmailTemplate& a = (*out)[0];
  EXPECT_EQ(a.name, "Untitled template");
  EXPECT_EQ(a.subject, "Hi {business}");
  EXPECT_EQ(a.body, "\n\n  Hello  \n");

  const EmailTemplate& b = (*out)[1];
  EXPECT_EQ(b.name, std::string(60, 'n'));
  EXPECT_EQ(countCodePoints(b.subject), 300u);
  // The limit counts characters, not bytes: 300 two-byte letters make 600 bytes, and in the body
  // 20,000 three-byte signs make 60,000.
  EXPECT_EQ(b.subject.size(), 600u);
  EXPECT_EQ(countCodePoints(b.body), 20000u);
  EXPECT_EQ(b.body.size(), 60000u);

  // Trimming also removes the no-break space and the wide space. Subject and body may be empty;
  // only the name has a replacement text.
  const EmailTemplate& c = (*out)[2];
  EXPECT_EQ(c.name, "Offer");
  EXPECT_EQ(c.subject, "");
  EXPECT_EQ(c.body, "");
}

}  // namespace
}  // namespace pemberlox
