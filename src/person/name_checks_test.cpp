#include "person/name_checks.h"

#include <gtest/gtest.h>

namespace pemberlox {
namespace {

TEST(ValidName, StrictAndLenient) {
  using enum NameCheck;
  struct Case {
    std::string text;
    NameCheck check;
    std::vector<std::string> locals;
    std::string want;
  } cases[] = {
      {"Maria Lopez", kStrict, {}, "Maria Lopez"},
      {"  Maria \xC2\xA0\t Lopez ", kStrict, {}, "Maria Lopez"},
      {"Maria Lopez Smith", kStrict, {}, "Maria Lopez Smith"},
      {"Maria O\xE2\x80\x99"
       "Brien",
       kStrict,
       {},
       "Maria O\xE2\x80\x99"
       "Brien"},
      {"Mary-Kate Lopez-Garcia", kStrict, {}, "Mary-Kate Lopez-Garcia"},
      {"Maria J. Lopez", kStrict, {}, "Maria J. Lopez"},
      // Leading words that are no first names go in the strict form.
      {"Meet Maria Lopez", kStrict, {}, "Maria Lopez"},
      {"Call Today Maria Lopez", kStrict, {}, "Maria Lopez"},
      {"Meet Lopez", kStrict, {}, ""},  // one word left
      // A business word anywhere makes it no name.
      {"Lopez Plumbing", kStrict, {}, ""},
      {"Lopez Plumbing", kLenient, {}, ""},
      {"May Brown", kStrict, {}, ""},  // "may" is a month as well as a name
      {"Maria Texas", kStrict, {}, ""},
      {"Maria 'Owner.'", kStrict, {}, ""},  // marks at the ends do not hide a word
      // Shape: two to four words, letters only, a surname of two letters or more.
      {"Maria L.", kStrict, {}, ""},
      {"Maria Lopez J.", kStrict, {}, ""},
      {"Maria de la Cruz Lopez", kStrict, {}, ""},
      {"Maria", kStrict, {}, ""},
      {"Jos\xC3\xA9 Lopez", kStrict, {}, ""},
      {"Maria Lopez3", kStrict, {}, ""},
      // A name the list does not know needs an address made from it.
      {"Radomir Cortes", kStrict, {}, ""},
      {"Radomir Cortes", kStrict, {"info", "radomir.c"}, "Radomir Cortes"},
      {"Radomir Cortes", kStrict, {"RCortes"}, "Radomir Cortes"},
      {"Radomir Cortes", kStrict, {"cortes"}, "Radomir Cortes"},
      {"Radomir Cortes", kStrict, {"radomir_cortes"}, "Radomir Cortes"},
      {"Radomir Cortes", kStrict, {"info", "sales"}, ""},
      {"Meet Radomir Cortes", kStrict, {"rcortes"}, "Radomir Cortes"},
      // Lenient: only leading business words go.
      {"Acme Lopez", kLenient, {}, "Acme Lopez"},
      {"Acme Lopez", kStrict, {}, ""},
      {"Radomir Cortes", kLenient, {}, "Radomir Cortes"},
      {"Best Radomir Cortes", kLenient, {}, "Radomir Cortes"},
      {"Welcome Plumbing", kLenient, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + (c.check == kStrict ? " strict" : " lenient"));
    EXPECT_EQ(validName(c.text, c.check, c.locals), c.want);
  }
}

TEST(EmailMatches, LocalPartsMadeFromTheName) {
  struct Case {
    std::vector<std::string_view> words;
    std::string local;
    bool want;
  } cases[] = {
      {{"Radomir", "Cortes"}, "radomir", true},
      {{"Radomir", "Cortes"}, "Radomir.C", true},
      {{"Radomir", "Cortes"}, "radomir_x", true},
      {{"Radomir", "Cortes"}, "radomirx", false},
      {{"Radomir", "Cortes"}, "radomir.cortes", true},
      {{"Radomir", "Cortes"}, "r-cortes", true},
      {{"Radomir", "Cortes"}, "cortes", true},
      {{"Radomir", "Cortes"}, "cortesr", false},
      {{"Al", "Ng"}, "al", false},  // too short to trust
      {{"Al", "Ng"}, "ang", false},
      {{"Al", "Smith"}, "asmith", true},
      {{"Radomir"}, "radomir", false},  // needs two words
      {{"Ana", "Maria", "Cortes"}, "acortes", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.local);
    EXPECT_EQ(emailMatches(c.words, {"info", c.local}), c.want);
  }
}

TEST(NameKeys, KnownFirstAndPersonKey) {
  EXPECT_TRUE(knownFirst("Maria Lopez"));
  EXPECT_TRUE(knownFirst("MARIA lopez"));
  EXPECT_TRUE(knownFirst("Mary-Kate Olsen"));
  EXPECT_FALSE(knownFirst("Radomir Cortes"));
  EXPECT_FALSE(knownFirst("Acme Lopez"));
  EXPECT_FALSE(knownFirst(""));
  EXPECT_EQ(personKey(" Maria\xC2\xA0\t LOPEZ "), "maria lopez");
  EXPECT_EQ(personKey("Maria Lopez"), personKey("maria  lopez"));
}

}  // namespace
}  // namespace pemberlox
