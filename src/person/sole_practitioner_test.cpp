#include "person/sole_practitioner.h"

#include <gtest/gtest.h>

namespace pemberlox {
namespace {

TEST(PractitionerInBusinessName, NameFollowedByAProfessionalMark) {
  struct Case {
    const char* business;
    const char* name;
    const char* title;
  } cases[] = {
      {"William H. Haley, Attorney at Law", "William H. Haley", "Attorney"},
      {"Richard M. Dervin, DDS (Dervin Dental)", "Richard M. Dervin", "Dentist"},
      {"Bill Perry Law", "Bill Perry", "Attorney"},
      {"Maria Lopez Law Offices", "Maria Lopez", "Attorney"},
      {"Jane Smith, CPA", "Jane Smith", "CPA"},
      {"Maria Lopez MD", "Maria Lopez", "Physician"},
      {"Maria Lopez, LCSW", "Maria Lopez", "Therapist"},
      // A brand or a trade is no professional mark; nor is a name that fails the checks.
      {"Ben Franklin Plumbing", "", ""},
      {"Lopez Family Dental", "", ""},
      {"Maria Lopez Mdx", "", ""},
      {"Law Offices of Maria Lopez", "", ""},
      {"Cordata Dental", "", ""},
      {"", "", ""},
  };
  // The longest run of words is tried first and shrinks until a mark follows it. "Maria Lopez Law
  // Offices" fails with four and three words, then two leave " Law Offices", an attorney's mark.
  // "Lopez Family Dental" does get a mark after two words, so only the name check turns it down;
  // "Cordata Dental" has no second name word left before its mark.
  for (const Case& c : cases) {
    const Practitioner p = practitionerInBusinessName(c.business);
    EXPECT_EQ(p.name, c.name) << c.business;
    EXPECT_EQ(p.title, c.title) << c.business;
  }
}

TEST(MarkedPractitioner, InPageTitles) {
  struct Case {
    const char* title;
    const char* name;  // "" for none
    const char* role;
  } cases[] = {
      {"Bellingham Dentist - Dr. Chris Rosinski - Cordata Dental", "Chris Rosinski", "Dentist"},
      {"Cosmetic Dentist Shawnee KS Richard M. Dervin DDS", "Richard M. Dervin", "Dentist"},
      {"Family Care | Dr. Maria Lopez", "Maria Lopez", ""},
      {"Maria Lopez, Esq. | Austin", "Maria Lopez", "Attorney"},
      {"Lopez Plumbing | Austin Plumbers", "", ""},
      {"Meet Maria Lopez", "", ""},
  };
  // In the first title "Bellingham Dentist" is matched as a name too, but no mark follows it, so
  // the search goes on to "Chris Rosinski" after "Dr.". His role comes from the word "Dentist"
  // elsewhere in the title; "Family Care" names no profession, hence the empty role there.
  for (const Case& c : cases) {
    auto p = markedPractitioner(c.title);
    if (*c.name == '\0') {
      // The message is built only when the check fails, which is when p holds a value, so reading
      // p->name here never touches an empty optional.
      EXPECT_FALSE(p.has_value()) << c.title << " gave " << p->name;
      continue;
    }
    ASSERT_TRUE(p.has_value()) << c.title;
    EXPECT_EQ(p->name, c.name) << c.title;
    EXPECT_EQ(p->title, c.role) << c.title;
  }
}

TEST(CopyrightPractitioner, OnlyCopyrightLinesWithAMark) {
  auto p = copyrightPractitioner("© 2019 - 2024 Maria Lopez, DDS. All rights reserved.");
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->name, "Maria Lopez");
  EXPECT_EQ(p->title, "Dentist");
  p = copyrightPractitioner("Copyright 2024 by William H. Haley, Attorney at Law");
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->name, "William H. Haley");

  EXPECT_FALSE(copyrightPractitioner("© 2024 Lopez Plumbing. All rights reserved."));
  EXPECT_FALSE(copyrightPractitioner("© 2024 Maria Lopez. Site by Acme Design."));
  EXPECT_FALSE(copyrightPractitioner("Maria Lopez, DDS, welcomes you"));
}

}  // namespace
}  // namespace pemberlox
