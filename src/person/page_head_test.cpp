/*
 * Runs a table of small bodies through pageTitle and pageDescription and compares both results.
 */
#include "person/page_head.h"

#include <gtest/gtest.h>

namespace pemberlox {
namespace {

TEST(PageHead, TitleAndDescription) {
  // The cases cover decoding, line breaks, letter case, attribute order, an unquoted value and a
  // second title that is ignored; near misses and an empty body must give empty text, not an
  // error.
  struct Case {
    const char* body;
    const char* title;
    const char* description;
  } cases[] = {
      {"<html><head><TITLE>Lopez  Plumbing &amp;\n Heating</TITLE>"
       "<meta name=\"description\" content=\"Maria Lopez opened Lopez Plumbing &amp; Heating.\">",
       "Lopez Plumbing & Heating", "Maria Lopez opened Lopez Plumbing & Heating."},
      {"<meta content='Since 1990.' NAME=Description /><title>A</title><title>B</title>", "A",
       "Since 1990."},
      {"<meta name=\"description-extra\" content=\"no\"><meta property=\"og:description\" "
       "content=\"no\">",
       "", ""},
      {"<meta name=\"description\">", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pageTitle(c.body), c.title) << c.body;
    EXPECT_EQ(pageDescription(c.body), c.description) << c.body;
  }
}

}  // namespace
}  // namespace pemberlox
