#include "outreach/greeting_name.h"

#include <gtest/gtest.h>

namespace pemberlox {
namespace {

TEST(GreetingName, GreetsByFirstWordOnlyWhenSureOfTheContact) {
  const struct {
    const char* name;
    const char* title;
    const char* source;
    const char* confidence;
    const char* want;
  } cases[] = {
      {"  Maria \t Lopez ", "", "", "high", "Maria"},
      {"  Maria \t Lopez ", "", "", "low", ""},
      {"", "", "", "", ""},
      {"   ", "Owner", "manual", "high", ""},  // a blank name is no contact
      {"Dr. Maria Lopez", "", "", "high", "Dr."},
      // No stored confidence: judged as the store judges it.
      {"Maria Lopez", "", "manual", "", "Maria"},
      {"Maria Lopez", "Owner", "https://x.example/about", "", "Maria"},
      {"Maria Lopez", "", "https://x.example/about", "", ""},
      // No-break and wide spaces separate words too.
      {"\u00a0José\u3000García", "", "", "high", "José"},
  };
  for (const auto& c : cases) {
    Lead l;
    l.contactName = c.name;
    l.contactTitle = c.title;
    l.contactSource = c.source;
    l.contactConfidence = c.confidence;
    EXPECT_EQ(GreetingName(l), c.want) << "[" << c.name << "] " << c.confidence;
  }
}

}  // namespace
}  // namespace pemberlox
