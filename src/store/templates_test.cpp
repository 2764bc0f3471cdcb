/*
 * Pins the built-in template texts and the rule that decides when a legacy subject and body become
 * a template of their own. The first two tests fix the shape of the default bodies and the content
 * and order of the starters; the last runs a table of legacy pairs through the same function and
 * checks the resulting list.
 */
#include "store/templates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pemberlox {
namespace {

// Comparing the ids as one list checks the count and the order of the templates together.
std::vector<std::string> ids(const std::vector<EmailTemplate>& ts) {
  std::vector<std::string> out;
  for (const auto& t : ts) out.push_back(t.id);
  return out;
}

TEST(StarterTemplates, DefaultBodiesHaveTheirKnownShape) {
  // The sizes differ by 7 because the greetings do: "Hi {first_name}," has 16 characters and "Hi
  // there," has 9, which leaves 302 shared.
  EXPECT_EQ(kDefaultBody.size(), 318u);
  EXPECT_EQ(kEarlierDefaultBody.size(), 311u);
  EXPECT_TRUE(kDefaultBody.starts_with("Hi {first_name},\n\n"));
  EXPECT_TRUE(kEarlierDefaultBody.starts_with("Hi there,\n\n"));
  // Apart from the greeting the two bodies are the same text.
  EXPECT_EQ(kDefaultBody.substr(16), kEarlierDefaultBody.substr(9));
  EXPECT_TRUE(kDefaultBody.ends_with("\n[Phone]  |  [Website]"));
}

TEST(StarterTemplates, TheThreeStartersInOrder) {
  auto ts = starterTemplates("", "");
  // ASSERT rather than EXPECT, since a shorter list would make the indexing below run past its
  // end.
  ASSERT_EQ(ids(ts), (std::vector<std::string>{"first-contact", "follow-up", "offer-demo"}));
  EXPECT_EQ(ts[0].name, "First contact");
  EXPECT_EQ(ts[0].subject, "Quick question for {business}");
  EXPECT_EQ(ts[0].body, kDefaultBody);
  EXPECT_EQ(ts[1].name, "Follow-up");
  EXPECT_EQ(ts[1].subject, "Following up, {business}");
  EXPECT_TRUE(ts[1].body.find("If now isn't a good time, just let me know and I won't keep "
                              "reaching out.") != std::string::npos);
  EXPECT_EQ(ts[2].name, "Offer a demo");
  EXPECT_EQ(ts[2].subject, "A quick demo for {business}?");
  EXPECT_TRUE(
      ts[2].body.starts_with("Hi {first_name},\n\nI work with {category} businesses in "
                             "{city}, and I'd love to show you how [what you offer] "
                             "could work for {business}.\n\n"));
}

// Covers each half being default, empty or changed. When `own` is false the wanted texts are not
// looked at, so those rows leave them empty.
TEST(StarterTemplates, LegacyTemplateCountsAsOwnOnlyWhenItDiffers) {
  const std::string subject(kDefaultSubject), body(kDefaultBody), earlier(kEarlierDefaultBody);
  struct Case {
    std::string subject, body;
    bool own;
    std::string wantSubject, wantBody;  // of "my-template"
  } cases[] = {
      {subject, body, false, "", ""},
      {"", "", false, "", ""},
      {subject, earlier, false, "", ""},
      {"", earlier, false, "", ""},
      {"Hello again", "", true, "Hello again", body},
      {"", "Hi,\n\nShort note.", true, subject, "Hi,\n\nShort note."},
      {subject, body + " ", true, subject, body + " "},
      {"Hello again", earlier, true, "Hello again", earlier},
  };
  for (const auto& c : cases) {
    // Names the failing row by its subject and the first 20 characters of its body.
    SCOPED_TRACE(c.subject + " | " + c.body.substr(0, 20));
    auto ts = starterTemplates(c.subject, c.body);
    if (!c.own) {
      EXPECT_EQ(ids(ts), (std::vector<std::string>{"first-contact", "follow-up", "offer-demo"}));
      continue;
    }
    // A failure here ends the whole test, so the rows after it are not run.
    ASSERT_EQ(ids(ts), (std::vector<std::string>{"my-template", "first-contact", "follow-up",
                                                 "offer-demo"}));
    EXPECT_EQ(ts[0].name, "My template");
    EXPECT_EQ(ts[0].subject, c.wantSubject);
    EXPECT_EQ(ts[0].body, c.wantBody);
  }
}

}  // namespace
}  // namespace pemberlox
