/*
 * Compares the cells of both row types with exact strings, by column position. Two tests run a
 * fully filled lead through a whole row; the others set a few fields and look at the cells that
 * depend on them. The time zone is pinned where the date cell is checked.
 */
#include "outreach/export_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outreach/local_zone_testing.h"

namespace pemberlox {
namespace {

std::vector<std::string> leadCells(const Lead& l) {
  // The cells are views into this local row, so they are copied into strings before it goes away.
  LeadRow row;
  auto cells = row.cells(l);
  return {cells.begin(), cells.end()};
}

// Filled so that no column of the lead row stays empty. The "tiktok" link has no column and must
// not appear. contactConfidence is not set here, so the "High" expected below is worked out from
// the other contact fields.
Lead fullLead() {
  Lead l;
  l.name = "Joe's Plumbing";
  l.contactName = "Joe Smith";
  l.contactTitle = "Owner";
  l.contactSource = "https://joes.example/about";
  l.emails = {"joe@joes.example", "info@joes.example", "jobs@joes.example"};
  l.phone = "(512) 555-0147";
  l.website = "https://joes.example";
  l.address = "123 Main St, Austin, TX 78701, USA";
  l.category = "Plumber";
  l.rating = 4.5;
  l.reviews = 87;
  l.status = "Replied";
  l.socials = {{"facebook", "https://facebook.com/joes"},
               {"instagram", "https://instagram.com/joes"},
               {"linkedin", "https://linkedin.com/company/joes"},
               {"tiktok", "https://tiktok.com/@joes"}};
  l.query = "plumbers in austin";
  l.source = "google";
  l.foundAt = *Timestamp::parse("2025-03-07T12:00:00Z");
  l.notes = "call back";
  l.mapsUrl = "https://maps.google.com/?cid=1";
  return l;
}

TEST(LeadRow, WritesEveryColumnInOrder) {
  // Without a pinned zone the date would depend on the computer: noon UTC is already 8 March at
  // UTC+12.
  LocalZone utc("UTC0");
  EXPECT_EQ(leadCells(fullLead()), (std::vector<std::string>{"Joe's Plumbing",
                                                             "Joe Smith",
                                                             "Owner",
                                                             "High",
                                                             "joe@joes.example",
                                                             "(512) 555-0147",
                                                             "https://joes.example",
                                                             "123 Main St, Austin, TX 78701, USA",
                                                             "Austin",
                                                             "Plumber",
                                                             "4.5",
                                                             "87",
                                                             "Replied",
                                                             "info@joes.example; jobs@joes.example",
                                                             "https://facebook.com/joes",
                                                             "https://instagram.com/joes",
                                                             "https://linkedin.com/company/joes",
                                                             "plumbers in austin",
                                                             "Google Maps",
                                                             "2025-03-07",
                                                             "call back",
                                                             "https://maps.google.com/?cid=1"}));
  EXPECT_EQ(leadHeaders.size(), leadCells(fullLead()).size());
}

TEST(LeadRow, RatingAndReviewsOnlyWithARating) {
  struct Case {
    double rating;
    int64_t reviews;
    std::string wantRating, wantReviews;
  };
  // Zero and negative ratings empty both cells even when there are reviews. A whole rating is
  // written without decimals (4.0 as "4"), and no reviews beside a real rating is "0", not an
  // empty cell.
  const Case cases[] = {
      {0, 12, "", ""}, {4.0, 3, "4", "3"}, {4.5, 0, "4.5", "0"}, {4.7, 1203, "4.7", "1203"},
      {-1, 5, "", ""},
  };
  for (const Case& c : cases) {
    Lead l;
    l.rating = c.rating;
    l.reviews = c.reviews;
    const auto cells = leadCells(l);
    // Counted from 0, cells 10 and 11 are Rating and Reviews in leadHeaders.
    EXPECT_EQ(cells[10], c.wantRating) << c.rating;
    EXPECT_EQ(cells[11], c.wantReviews) << c.rating;
  }
}

TEST(LeadRow, EmailsContactAndSource) {
  Lead l;
  // Cell 4 is the first e-mail address and cell 13 the joined rest, so a single address leaves 13
  // empty.
  EXPECT_EQ(leadCells(l)[4], "");
  EXPECT_EQ(leadCells(l)[13], "");
  l.emails = {"one@a.example"};
  EXPECT_EQ(leadCells(l)[4], "one@a.example");
  EXPECT_EQ(leadCells(l)[13], "");

  // A blank contact name is no contact: its title and confidence go too.
  l.contactName = "   ";
  l.contactTitle = "Owner";
  // Set to "high" so that the test proves a stored confidence does not show without a name.
  l.contactConfidence = "high";
  EXPECT_EQ(leadCells(l)[1], "");
  EXPECT_EQ(leadCells(l)[2], "");
  EXPECT_EQ(leadCells(l)[3], "");
  // Found without a title: "Low".
  l.contactName = "Ann Lee";
  l.contactTitle = "";
  l.contactConfidence = "";
  EXPECT_EQ(leadCells(l)[3], "Low");

  // Pairs each source value with its label. "Google" differs from "google" by its capital and gets
  // none, and neither does an empty source.
  for (auto [source, label] : {std::pair{"google", "Google Maps"},
                               {"osm", "OpenStreetMap"},
                               {"import", "Imported"},
                               {"Google", ""},
                               {"", ""}}) {
    l.source = source;
    EXPECT_EQ(leadCells(l)[18], label) << source;
  }
}

TEST(LeadRow, FoundIsTheLocalDate) {
  Lead l;
  // 00:30 on 7 March at UTC+10, still 6 March in UTC.
  l.foundAt = *Timestamp::parse("2025-03-06T14:30:00Z");
  {
    // The zone object has a block of its own, so it is gone before the next one sets another zone.
    LocalZone east("<+10>-10");
    EXPECT_EQ(leadCells(l)[19], "2025-03-07");
  }
  {
    LocalZone utc("UTC0");
    EXPECT_EQ(leadCells(l)[19], "2025-03-06");
  }
}

TEST(DraftRow, FillsTheTemplateForTheLead) {
  Lead l = fullLead();
  // The spaces around the name stay in the contact cell but not in the greeting, which reads "Hi
  // Maria".
  l.contactName = "  Maria Lopez ";
  DraftRow row;
  // The views reach into `row` and `l`, which both live to the end of the test.
  auto cells = row.cells(l, "Quick question for {business}", "Hi {first_name}, {city}?");
  EXPECT_EQ(std::vector<std::string>(cells.begin(), cells.end()),
            (std::vector<std::string>{"Joe's Plumbing", "  Maria Lopez ", "Owner", "High",
                                      "joe@joes.example", "Quick question for Joe's Plumbing",
                                      "Hi Maria, Austin?", "(512) 555-0147", "https://joes.example",
                                      "Austin", "Replied"}));
  EXPECT_EQ(draftHeaders.size(), cells.size());
}

}  // namespace
}  // namespace pemberlox
