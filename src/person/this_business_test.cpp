/*
 * Checks which words bizWords draws from a name and an address, and then which texts
 * mentionsBusiness accepts for a given word list. The second test writes its list by hand, so it
 * does not depend on the first function.
 */
#include "person/this_business.h"

#include <gtest/gtest.h>

namespace pemberlox {
namespace {

using Words = std::vector<std::string>;

TEST(BizWords, NameWordsThenHostLabel) {
  EXPECT_EQ(bizWords("Joe's Plumbing & Heating, LLC", "https://www.JoesPlumbing.com/about"),
            (Words{"joe", "plumbing", "heating", "joesplumbing"}));
  // An empty address adds no host label.
  EXPECT_EQ(bizWords("The Acme Co. of Maui", ""), (Words{"acme", "maui"}));
  // "24", "7" and the label "abc" all fall below the length limits.
  EXPECT_EQ(bizWords("Caf\xC3\xA9 Aloha 24/7", "abc.com"), (Words{"caf", "aloha"}));
  // Repeated words stay, so "Lopez Lopez" counts twice in a name test.
  EXPECT_EQ(bizWords("Lopez Roofing", "lopez.com"), (Words{"lopez", "roofing", "lopez"}));
  EXPECT_EQ(bizWords("", "not a url"), Words{});
}

TEST(MentionsBusiness, RefersToThisBusiness) {
  // The same words that bizWords gives for "Lopez Plumbing" on lopezplumbing.com.
  const Words biz = {"lopez", "plumbing", "lopezplumbing"};
  struct Case {
    std::string text;
    Words biz;
    bool want;
  } cases[] = {
      {"this company", {}, true},
      {"Our Company and its friends", {}, true},
      {"Lopez Plumbing & Heating", biz, true},
      {"lopez-plumbing.com", biz, true},
      {"Plumbers", biz, true},  // starts a business word
      {"Lope", biz, false},     // too short to start one
      {"Acme Roofing Supply", biz, false},
      {"Acme Roofing Supply", {}, false},
      {"", biz, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(mentionsBusiness(c.text, c.biz), c.want);
  }
}

}  // namespace
}  // namespace pemberlox
