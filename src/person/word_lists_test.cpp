/*
 * Checks the two word lists as the program sees them, through firstNames() and businessWords():
 * their size, words that must or must not be there, and the form of every entry. A list that was
 * not embedded loads as an empty set, and the size checks then fail.
 */
#include "person/word_lists.h"

#include <gtest/gtest.h>

namespace pemberlox {
namespace {

// Refuses capitals, hyphens, accented letters and the empty string. The sets compare exact bytes,
// so an entry with a capital would never match a lower-case word.
bool lowerLetters(const std::string& w) {
  for (char c : w)
    if (c < 'a' || c > 'z') return false;
  return !w.empty();
}

TEST(WordLists, FirstNames) {
  const WordSet& names = firstNames();
  // A lower bound and not an exact count, so names can be added without a change here.
  EXPECT_GT(names.size(), 21000u);
  for (const char* w : {"aaden", "aadhya", "zyriah", "maria", "may", "john"}) {
    // Looking up a string_view works because both WordHash and std::equal_to<> are transparent.
    EXPECT_TRUE(names.contains(std::string_view(w))) << w;
  }
  // Words the finder must see as no first name.
  for (const char* w : {"radomir", "meet", "acme", "owner", "lopez", ""}) {
    // The empty string cannot get in, since loadLines skips blank lines. "radomir" has to stay out
    // for the finder's test with "Radomir Cortes" to cover a first name that is not known.
    EXPECT_FALSE(names.contains(std::string_view(w))) << w;
  }
  for (const std::string& w : names) {
    // Stops at the first bad entry, so a damaged list does not print thousands of failures. The
    // brackets make stray white space in an entry visible.
    ASSERT_TRUE(lowerLetters(w) && w.size() >= 2 && w.size() <= 14) << "[" << w << "]";
  }
}

// The two lists may overlap: "may" is expected here as a month and in the first names as a name.
TEST(WordLists, BusinessWordsHoldEveryKindNamed) {
  const WordSet& words = businessWords();
  EXPECT_GT(words.size(), 300u);
  const char* const expected[] = {
      // trades and business types
      "landscaping", "lawn", "cleaning", "plumbing", "roofing", "dental", "law", "realty", "salon",
      "restaurant",
      // company words and page furniture
      "company", "co", "llc", "inc", "group", "team", "contact", "about", "call", "today", "menu",
      "privacy", "reserved", "login", "cart",
      // site names, address and time words
      "google", "facebook", "instagram", "yelp", "street", "suite", "hours", "monday", "january",
      "may", "june", "december", "sunday",
      // roles
      "manager", "owner", "founder", "president", "ceo", "partner",
      // geography, including the distinctive word of every state name
      "north", "south", "east", "west", "city", "county", "valley", "beach", "lake", "river",
      "honolulu", "maui", "vegas", "angeles", "francisco", "diego", "antonio", "alabama", "alaska",
      "arizona", "arkansas", "california", "colorado", "connecticut", "delaware", "florida",
      "georgia", "hawaii", "idaho", "illinois", "indiana", "iowa", "kansas", "kentucky",
      "louisiana", "maine", "maryland", "massachusetts", "michigan", "minnesota", "mississippi",
      "missouri", "montana", "nebraska", "nevada", "hampshire", "jersey", "mexico", "york",
      "carolina", "dakota", "ohio", "oklahoma", "oregon", "pennsylvania", "rhode", "island",
      "tennessee", "texas", "utah", "vermont", "virginia", "washington", "wisconsin", "wyoming",
      // marketing, pronouns and question words, story words
      "welcome", "best", "great", "family", "local", "licensed", "insured", "your", "we", "who",
      "what", "mission", "story", "history", "proudly", "owned", "founded", "established"};
  // EXPECT goes on after a failure, so one run names all the words that are missing.
  for (const char* w : expected) EXPECT_TRUE(words.contains(std::string_view(w))) << w;
  // Parts of people's names must never be in it.
  for (const char* w : {"meet", "acme", "maria", "lopez", "brown", "smith", "cortes", "radomir",
                        "de", "la", "van"}) {
    // "brown" and "smith" are surnames, and "de", "la" and "van" stand inside longer names; listed
    // here, they would count as no part of a person's name.
    EXPECT_FALSE(words.contains(std::string_view(w))) << w;
  }
  // loadWords splits at white space alone, so a comma or a capital in the data file would end up
  // inside an entry and fail here.
  for (const std::string& w : words) ASSERT_TRUE(lowerLetters(w)) << "[" << w << "]";
}

}  // namespace
}  // namespace pemberlox
