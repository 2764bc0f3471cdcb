/*
 * Tests the import from the bottom up: header recognition, then the status and e-mail cell rules,
 * then whole CSV texts through leadsFromCSV. The last group shows how the parts combine, since a
 * header decides which cell feeds which field of the lead. It also fixes which error a refused
 * text gives and where the row limit lies.
 */
#include "outreach/import_csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outreach/import_columns.h"
#include "outreach/import_lead.h"

namespace pemberlox {
namespace {

TEST(ImportColumns, RecognisesHeadersInRuleOrder) {
  struct Case {
    std::string_view header;
    ColumnKind want;
  };
  // Some headers fit two rules and show which is tried first: "Website Phone" is a phone column
  // because the phone rule precedes the website rule. "Business Type" is ignored because "type"
  // and "business" count only as the whole header, while "phone" or "address" may be part of a
  // longer one.
  const Case cases[] = {
      {"Company", ColumnKind::kBusinessName},
      {"  NAME ", ColumnKind::kBusinessName},
      {"Business Name", ColumnKind::kBusinessName},
      {"Legal Business Name", ColumnKind::kBusinessName},
      {"Business Type", ColumnKind::kIgnored},
      {"Email Address", ColumnKind::kEmail},
      {"E-mail", ColumnKind::kEmail},
      {"Other Emails", ColumnKind::kOtherEmails},
      {"Street Address", ColumnKind::kAddress},
      {"Location", ColumnKind::kAddress},
      {"URL", ColumnKind::kWebsite},
      {"Company Website", ColumnKind::kWebsite},
      {"Website Phone", ColumnKind::kPhone},
      {"Owner", ColumnKind::kContactName},
      {"Contact", ColumnKind::kContactName},
      {"Contact Name", ColumnKind::kContactName},
      {"Job Title", ColumnKind::kContactTitle},
      {"Role", ColumnKind::kContactTitle},
      {"Contact Confidence", ColumnKind::kContactConfidence},
      {"Mobile Phone", ColumnKind::kPhone},
      {"Industry", ColumnKind::kCategory},
      {"Status", ColumnKind::kStatus},
      {"Note", ColumnKind::kNotes},
      {"Rating", ColumnKind::kIgnored},
      {"Map Link", ColumnKind::kIgnored},
      {"", ColumnKind::kIgnored},
  };
  for (const Case& c : cases) EXPECT_EQ(columnKind(c.header), c.want) << c.header;
}

TEST(ImportColumns, TheLeftmostColumnOfAKindWins) {
  // Two kinds occur twice: phone at 1 and 3, business name at 2 and 4. The lower index is expected
  // for both, even though "Company" and "Name" are different words.
  const std::vector<std::string> header = {"Notes", "Phone", "Name", "Mobile Phone", "Company"};
  const ImportColumns cols(header);
  EXPECT_EQ(cols.at(ColumnKind::kPhone), 1u);
  EXPECT_EQ(cols.at(ColumnKind::kBusinessName), 2u);
  EXPECT_EQ(cols.at(ColumnKind::kNotes), 0u);
  EXPECT_FALSE(cols.has(ColumnKind::kEmail));
}

TEST(ImportLead, StatusRule) {
  struct Case {
    std::string_view cell, want;
  };
  // Pipeline statuses are kept only in their exact spelling, so "demo booked" gives nothing. Only
  // "sent" and "not contacted" are matched in any case.
  const Case cases[] = {
      {"Replied", "Replied"},
      {"Demo booked", "Demo booked"},
      {"Not interested", "Not interested"},
      {"Sent", "Contacted"},
      {"SENT", "Contacted"},
      {"not contacted", "New"},
      {"Not Contacted", "New"},
      {"contacted", ""},
      {"demo booked", ""},
      {"", ""},
      {"Lost", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(importedStatus(c.cell), c.want) << c.cell;
}

TEST(ImportLead, EmailsFromBothCellsInOrder) {
  EXPECT_EQ(
      importedEmails("Info@Joes.example, sales@joes.example", "boss@joes.example"),
      (std::vector<std::string>{"info@joes.example", "sales@joes.example", "boss@joes.example"}));
  // The two semicolons in a row enclose an empty piece, which is skipped. The repeated address
  // stays, because duplicates are not removed at this step.
  EXPECT_EQ(importedEmails("a@x.example\nb@x.example\tc@x.example;;a@x.example", ""),
            (std::vector<std::string>{"a@x.example", "b@x.example", "c@x.example", "a@x.example"}));
  EXPECT_EQ(importedEmails("not an address, you@example.com", "  "), std::vector<std::string>{});
}

// Gives the single lead of a CSV text. EXPECT checks let the test go on after a failure, so a
// refused or empty result yields a blank Lead instead of being dereferenced. The error text is
// read only when the first check fails, as a successful result holds no error.
Lead only(std::string_view csv) {
  Result<std::vector<Lead>> leads = leadsFromCSV(csv);
  EXPECT_TRUE(leads) << leads.error().text();
  EXPECT_EQ(leads ? leads->size() : 0u, 1u);
  return leads && !leads->empty() ? leads->front() : Lead{};
}

TEST(ImportCSV, MakesALeadOfEachRow) {
  const Lead l = only(
      "\xEF\xBB\xBF Business Name ,Phone,Website,Address,Category,Notes,Email,Other Emails,"
      "Contact Name,Job Title,Contact Confidence,Status,Rating\n"
      "  Joe's Plumbing ,(512) 555-0147,joes.example,\"1 Main St, Austin\",Plumber,"
      "'-call back,JOE@joes.example,x@joes.example,Joe Smith,Owner,low,Sent,4.5\n");
  EXPECT_EQ(l.name, "Joe's Plumbing");
  EXPECT_EQ(l.phone, "(512) 555-0147");
  EXPECT_EQ(l.website, "joes.example");
  EXPECT_EQ(l.address, "1 Main St, Austin");
  EXPECT_EQ(l.category, "Plumber");
  // The apostrophe before the dash is part of the cell and is kept as it stands.
  EXPECT_EQ(l.notes, "'-call back");
  EXPECT_EQ(l.emails, (std::vector<std::string>{"joe@joes.example", "x@joes.example"}));
  EXPECT_EQ(l.contactName, "Joe Smith");
  EXPECT_EQ(l.contactTitle, "Owner");
  EXPECT_EQ(l.contactSource, "manual");
  EXPECT_EQ(l.contactConfidence, "low");
  EXPECT_EQ(l.status, "Contacted");
  EXPECT_EQ(l.source, "import");
  EXPECT_EQ(l.query, "Imported list");
  // The file's 4.5 is not taken: "Rating" meets no header rule, so the field keeps its default.
  EXPECT_EQ(l.rating, 0);
}

TEST(ImportCSV, ContactOnlyWithAName) {
  // A named contact without a confidence column counts as "high"; only a cell reading "low" lowers
  // it.
  EXPECT_EQ(only("Name,Owner\nA,Ann Lee\n").contactConfidence, "high");
  // Title and confidence depend on a name. Without one, all four contact fields stay empty, even
  // though the row has "Owner" and "High".
  const Lead titleOnly = only("Name,Title,Contact Confidence\nA,Owner,High\n");
  EXPECT_EQ(titleOnly.contactName, "");
  EXPECT_EQ(titleOnly.contactTitle, "");
  EXPECT_EQ(titleOnly.contactSource, "");
  EXPECT_EQ(titleOnly.contactConfidence, "");
}

TEST(ImportCSV, ShortRowsAndRowsWithoutName) {
  // The first row ends after one of three cells, and its missing cells read as empty. The second
  // has no name but still becomes a lead, so callers must expect nameless leads.
  Result<std::vector<Lead>> leads = leadsFromCSV("Company,Phone,Notes\nAcme\n,808-555-0100\n");
  ASSERT_TRUE(leads);
  ASSERT_EQ(leads->size(), 2u);
  EXPECT_EQ((*leads)[0].name, "Acme");
  EXPECT_EQ((*leads)[0].phone, "");
  EXPECT_EQ((*leads)[1].name, "");
  EXPECT_EQ((*leads)[1].phone, "808-555-0100");
}

TEST(ImportCSV, RefusesWhatIsNoLeadList) {
  struct Case {
    std::string name, text;
    std::string_view want;
  };
  // Empty lines do not count as rows, so even a million of them give no header. The row count is
  // checked before the columns: "Phone" alone therefore gives kNotACsv, not kNoNameColumn.
  const std::vector<Case> cases = {
      {"empty", "", kNotACsv},
      {"header only", "Name,Phone\n", kNotACsv},
      {"header and empty lines", "Name,Phone\n\n\r\n\n", kNotACsv},
      {"a million empty lines", std::string(1'000'000, '\n'), kNotACsv},
      {"semicolons", "Business Name;Address\nAcme;1 Main St\nBeta;2 Main St\n", kNotACsv},
      {"tabs", "Name\tPhone\nAcme\t808-555-0100\n", kNotACsv},
      {"no name column", "Business Type,Phone\nPlumber,808-555-0100\n", kNoNameColumn},
      {"header only without a name column", "Phone\n", kNotACsv},
  };
  for (const Case& c : cases) {
    Result<std::vector<Lead>> r = leadsFromCSV(c.text);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().userMsg(), std::string(c.want)) << c.name;
  }
  // One column whose name holds a semicolon but a comma-separated file is fine.
  EXPECT_TRUE(leadsFromCSV("Name,Notes\nA;B,x\n"));
}

TEST(ImportCSV, RefusesMoreThanAHundredThousandRows) {
  std::string text = "Name\n";
  for (size_t i = 0; i < kMaxImportRows; ++i) text += "A\n";
  Result<std::vector<Lead>> r = leadsFromCSV(text);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->size(), kMaxImportRows);
  // One row past the limit refuses the whole file; the first 100,000 leads are not returned.
  text += "A\n";
  r = leadsFromCSV(text);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().userMsg(), std::string(kTooManyRows));
}

}  // namespace
}  // namespace pemberlox
