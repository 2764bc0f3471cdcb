/*
 * Checks the encoder's exact bytes, the round trip through the parser, and how strict and lenient
 * parsing treat bad pairs. Expected texts are written out in full because stored continuations
 * depend on the exact form.
 */
#include "search/form_values.h"

#include <gtest/gtest.h>

namespace pemberlox {
namespace {

TEST(FormValues, EncodesKeysInByteOrderAndEscapesValuesAsQueryComponents) {
  // Upper-case "Z" (0x5A) sorts before "a" (0x61), "multi" keeps b before a, and "none" has no
  // values and so leaves no trace.
  FormValues v{{"q", {"cafés & bars"}},      {"api_key", {"k+/="}},
               {"Z", {"upper sorts first"}}, {"ll", {"@21.300000,-157.850000,11z"}},
               {"multi", {"b", "a"}},        {"none", {}}};
  EXPECT_EQ(encodeForm(v),
            "Z=upper+sorts+first&api_key=k%2B%2F%3D&ll=%4021.300000%2C-157.850000%2C11z"
            "&multi=b&multi=a&q=caf%C3%A9s+%26+bars");
  EXPECT_EQ(queryEscape("a-b_c.d~e f*'()!"), "a-b_c.d~e+f%2A%27%28%29%21");
  EXPECT_EQ(encodeForm({}), "");
}

TEST(FormValues, ParsesWhatItEncodes) {
  FormValues v{{"engine", {"google_maps"}}, {"q", {"plumbers in Austin, TX"}}, {"start", {"20"}}};
  auto back = parseQuery(encodeForm(v));
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_EQ(*back, v);
}

TEST(FormValues, ParsingRules) {
  // "&&" holds an empty piece that is skipped, "b" has no "=", the two values of "a" gather under
  // one key, and "=empty" has an empty key.
  auto v = parseQuery("a=1&&b&c=x%20y+z&a=2&=empty");
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, (FormValues{{"a", {"1", "2"}}, {"b", {""}}, {"c", {"x y z"}}, {"", {"empty"}}}));

  struct Bad {
    const char* query;
    const char* error;
  };
  for (const Bad& c :
       {Bad{"a=%zz", "invalid URL escape \"%zz\""}, Bad{"a=1%2", "invalid URL escape \"%2\""},
        Bad{"a=1;b=2", "invalid semicolon separator in query"}}) {
    auto r = parseQuery(c.query);
    ASSERT_FALSE(r) << c.query;
    EXPECT_EQ(r.error().text(), c.error);
    EXPECT_FALSE(r.error().isUser());
  }

  // The lenient form keeps every good pair.
  FormValues kept;
  // The call reports the broken "b" and still goes on to "c".
  EXPECT_FALSE(parseQueryInto("a=1&b=%zz&c=3", kept));
  EXPECT_EQ(kept, (FormValues{{"a", {"1"}}, {"c", {"3"}}}));
}

}  // namespace
}  // namespace pemberlox
