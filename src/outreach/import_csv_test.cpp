/*
 * Checks the import from the smallest piece to the whole: one header judged alone, then a header
 * row, then single cells, then complete CSV texts turned into leads. The early tests call
 * columnKind, ImportColumns, importedStatus and importedEmails directly, so a wrong rule shows up
 * there before it blurs a whole-file result. The later ones go through leadsFromCSV and compare
 * the finished leads or the user's error message. Most tests loop over a table of cases and attach
 * the case's name or input to a failure. No state is shared, so the tests can run in any order.
 */
#include "outreach/import_csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outreach/import_columns.h"
#include "outreach/import_lead.h"

namespace pemberlox {
namespace {

using namespace std::string_literals;

// columnKind sees one header without its neighbours, so "NAME" is a business name here even though
// a whole file can demote it. Rule order settles headers that fit two rules: "Website Phone"
// contains both words and is a phone because that rule is tried first.
TEST(ImportColumns, RecognisesHeadersInRuleOrder) {
  struct Case {
    std::string_view header;
    ColumnKind want;
  };
  // An ignored header has to fail every rule, not just the obvious one. "Email Address Type"
  // contains "email" and "address", but its last word is a label word, which bars both rules.
  // "Business Type" fails because "business" and "type" count only as the entire header. A bare
  // "Type" has no blank or hyphen before it, so it is no label and reaches the category rule.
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
      // snake case reads as words
      {"company_name", ColumnKind::kBusinessName},
      {"job_title", ColumnKind::kContactTitle},
      {"first_name", ColumnKind::kFirstName},
      // organisations
      {"Organization", ColumnKind::kBusinessName},
      {"Organisation Name", ColumnKind::kBusinessName},
      {"Organization 1 - Name", ColumnKind::kBusinessName},
      {"Organization 1 - Title", ColumnKind::kContactTitle},
      {"Organization 1 - Type", ColumnKind::kIgnored},
      {"Organization 1 - Yomi Name", ColumnKind::kIgnored},
      // a label beside its value is not the value
      {"Phone 1 - Type", ColumnKind::kIgnored},
      {"Phone 1 - Value", ColumnKind::kPhone},
      {"E-mail 1 - Type", ColumnKind::kIgnored},
      {"E-mail 1 - Label", ColumnKind::kIgnored},
      {"Website 1 - Type", ColumnKind::kIgnored},
      {"Address 1 - Type", ColumnKind::kIgnored},
      {"Address 1 - Formatted", ColumnKind::kAddress},
      {"Phone Type", ColumnKind::kIgnored},
      {"Email Address Type", ColumnKind::kIgnored},
      {"Type", ColumnKind::kCategory},
      // a name is no e-mail
      {"Company Name for Emails", ColumnKind::kIgnored},
      {"Email Status", ColumnKind::kEmail},
      // people's names
      {"First Name", ColumnKind::kFirstName},
      {"Given Name", ColumnKind::kFirstName},
      {"Last Name", ColumnKind::kLastName},
      {"Family Name", ColumnKind::kLastName},
      {"Surname", ColumnKind::kLastName},
      {"Given Name Yomi", ColumnKind::kIgnored},
  };
  for (const Case& c : cases) EXPECT_EQ(columnKind(c.header), c.want) << c.header;
}

// Equal ranks keep the first column met, since a later one must rank strictly lower to replace it.
// "Phone" at 1 therefore holds against "Mobile Phone" at 3, and "Name" at 2 against "Company" at
// 4, there being no first- or last-name column to lower the rank of "Name".
TEST(ImportColumns, TheLeftmostColumnOfAKindWins) {
  const std::vector<std::string> header = {"Notes", "Phone", "Name", "Mobile Phone", "Company"};
  const ImportColumns cols(header);
  EXPECT_EQ(cols.at(ColumnKind::kPhone), 1u);
  EXPECT_EQ(cols.at(ColumnKind::kBusinessName), 2u);
  EXPECT_EQ(cols.at(ColumnKind::kNotes), 0u);
  EXPECT_FALSE(cols.has(ColumnKind::kEmail));
}

// Where the file as a whole tells which of two columns of a kind holds it.
TEST(ImportColumns, TheFileTellsTheBetterColumn) {
  // `want` is the index expected for `kind` alone; the other columns are there to influence that
  // choice.
  struct Case {
    std::string_view name;
    std::vector<std::string> header;
    ColumnKind kind;
    size_t want;
  };
  constexpr size_t kNone = ImportColumns::kAbsent;
  // In {"Email Status", "E-mail"} column 0 is taken first with rank 1, then column 1 replaces it
  // with rank 0. In {"Name", "Last Name", "Company"} the last-name column gives "Name" rank 1, so
  // "Company" at 2 wins. For {"phone", "title"} the title moves to the business name and its
  // contact-title entry is cleared, so one column never serves as both.
  const Case cases[] = {
      {"exact email over one about it", {"Email Status", "E-mail"}, ColumnKind::kEmail, 1},
      {"of two exact emails the leftmost", {"Email", "Email Address"}, ColumnKind::kEmail, 0},
      {"a website over a bare url", {"url", "website"}, ColumnKind::kWebsite, 1},
      {"a url alone", {"URL", "Name"}, ColumnKind::kWebsite, 0},
      {"a company over a person's full name",
       {"Name", "Last Name", "Company"},
       ColumnKind::kBusinessName,
       2},
      {"a name and a company without people's names",
       {"Name", "Company"},
       ColumnKind::kBusinessName,
       0},
      {"a lone title names the business", {"phone", "title", "url"}, ColumnKind::kBusinessName, 1},
      {"a lone title is then no contact title",
       {"phone", "title"},
       ColumnKind::kContactTitle,
       kNone},
      {"a title beside people's names", {"Title", "First Name"}, ColumnKind::kBusinessName, kNone},
      {"a title beside a job title", {"Title", "Job Title"}, ColumnKind::kBusinessName, kNone},
      {"a title beside a position", {"Title", "Position"}, ColumnKind::kBusinessName, kNone},
      {"a title beside a business name", {"Title", "Company"}, ColumnKind::kContactTitle, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ImportColumns(c.header).at(c.kind), c.want) << c.name;
  // With a first-name column present, "Company" takes the business name and "Name" at 0 is set
  // aside. In the second file "Name" is itself the business column, so nothing is left to fall
  // back on. Passing a temporary vector works because ImportColumns keeps indices, not views of
  // the header.
  EXPECT_EQ(ImportColumns(std::vector<std::string>{"Name", "First Name", "Company"}).nameFallback(),
            0u);
  EXPECT_EQ(ImportColumns(std::vector<std::string>{"Name", "Company"}).nameFallback(), kNone);
}

// Letter case matters for some statuses and not for others: "SENT" is translated like "Sent", but
// "demo booked" is not accepted for "Demo booked". A cell that is not recognised gives "" rather
// than its own text.
TEST(ImportLead, StatusRule) {
  struct Case {
    std::string_view cell, want;
  };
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

// The first cell's addresses come before the second's, and all come out in lower case.
TEST(ImportLead, EmailsFromBothCellsInOrder) {
  EXPECT_EQ(
      importedEmails("Info@Joes.example, sales@joes.example", "boss@joes.example"),
      (std::vector<std::string>{"info@joes.example", "sales@joes.example", "boss@joes.example"}));
  EXPECT_EQ(importedEmails("a@x.example\nb@x.example\tc@x.example;;a@x.example", ""),
            (std::vector<std::string>{"a@x.example", "b@x.example", "c@x.example", "a@x.example"}));
  // The user's own addresses are kept even where a web page's would be
  // sample text.
  EXPECT_EQ(importedEmails("not an address, John@Smith.example", "you@example.com"),
            (std::vector<std::string>{"john@smith.example", "you@example.com"}));
  EXPECT_EQ(importedEmails("Home ::: -", "  "), std::vector<std::string>{});
}

// Reads a text expected to hold exactly one lead. EXPECT is used since gtest's ASSERT macros need
// a function returning void; after a failure an empty Lead comes back, so the caller's checks
// still run without touching a missing element. The streamed error() is evaluated only when the
// check fails, which matters because a successful result has no error to read.
Lead only(std::string_view csv) {
  Result<std::vector<Lead>> leads = leadsFromCSV(csv);
  EXPECT_TRUE(leads) << leads.error().text();
  EXPECT_EQ(leads ? leads->size() : 0u, 1u);
  return leads && !leads->empty() ? leads->front() : Lead{};
}

// One row that fills each recognised column it has, to show that every cell lands in its own
// field. The quoted address keeps its comma as text, and the padded header and name are trimmed.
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
  // The leading apostrophe is part of the note and must survive the import.
  EXPECT_EQ(l.notes, "'-call back");
  // The "Email" cell leads the list and "Other Emails" follows, whatever the letter case in the
  // file.
  EXPECT_EQ(l.emails, (std::vector<std::string>{"joe@joes.example", "x@joes.example"}));
  EXPECT_EQ(l.contactName, "Joe Smith");
  EXPECT_EQ(l.contactTitle, "Owner");
  // The file has no column for this: "manual" comes with having a contact name. The confidence
  // below it does come from the file's cell.
  EXPECT_EQ(l.contactSource, "manual");
  EXPECT_EQ(l.contactConfidence, "low");
  EXPECT_EQ(l.status, "Contacted");
  EXPECT_EQ(l.source, "import");
  EXPECT_EQ(l.query, "Imported list");
  // "Rating" meets no header rule, so the 4.5 in the file is dropped and the field keeps its zero.
  EXPECT_EQ(l.rating, 0);
}

// Files as other tools write them, cut to a few columns and rows.
TEST(ImportCSV, ReadsTheFilesOfOtherTools) {
  // The cases fill this by position and the first eight members are all strings, so swapping two
  // members would still compile and would compare the wrong fields.
  struct Want {
    std::string name, contactName, contactTitle, phone, website, address, category, notes;
    std::vector<std::string> emails;
  };
  struct Case {
    std::string_view tool, csv;
    std::vector<Want> want;
  };
  // In the contacts file "Given Name" marks the file as naming people, so "Organization 1 - Name"
  // at 11 beats "Name" at 0, which stays as the fallback for Bo Kim's empty company. In the
  // scraper file "website" outranks the earlier "url". "Name" beside first and last names is still
  // the business when no better column exists, as with Sunrise Dental, and a "Contact Name" cell
  // is preferred to joining the separate names.
  const Case cases[] = {
      {"contacts app, values beside their labels",
       "Name,Given Name,Family Name,Notes,E-mail 1 - Type,E-mail 1 - Value,Phone 1 - Type,"
       "Phone 1 - Value,Address 1 - Type,Address 1 - Formatted,Organization 1 - Type,"
       "Organization 1 - Name,Organization 1 - Title,Website 1 - Type,Website 1 - Value\n"
       "Ann Lee,Ann,Lee,Met at the fair,* Work,ann@leebakery.example,Mobile,+1 808-555-0101,"
       "Work,\"12 King St, Honolulu, HI 96813\",,Lee's Bakery,Owner,Home,"
       "https://leebakery.example\n"
       "Bo Kim,Bo,Kim,,* Home,bo.kim@mail.example ::: Jane@Kim.example,Mobile,808-555-0102,,,,,,"
       "Home,\n",
       {{"Lee's Bakery",
         "Ann Lee",
         "Owner",
         "+1 808-555-0101",
         "https://leebakery.example",
         "12 King St, Honolulu, HI 96813",
         "",
         "Met at the fair",
         {"ann@leebakery.example"}},
        // No company: the person's full name names the lead.
        {"Bo Kim",
         "Bo Kim",
         "",
         "808-555-0102",
         "",
         "",
         "",
         "",
         {"bo.kim@mail.example", "jane@kim.example"}}}},
      {"sales database, a company name for e-mails before the e-mail",
       "First Name,Last Name,Title,Company,Company Name for Emails,Email,Email Status,"
       "Corporate Phone,Person Linkedin Url,Website,Company Address,Industry\n"
       "John,Carter,Founder & CEO,\"Carter Roofing, LLC\",Carter Roofing,"
       "john@carterroofing.example,Verified,+1 512-555-0147,http://www.linkedin.com/in/jcarter,"
       "http://www.carterroofing.example,\"9 Oak Ave, Austin, TX 78701\",construction\n",
       {{"Carter Roofing, LLC",
         "John Carter",
         "Founder & CEO",
         "+1 512-555-0147",
         "http://www.carterroofing.example",
         "9 Oak Ave, Austin, TX 78701",
         "construction",
         "",
         {"john@carterroofing.example"}}}},
      {"map listing scraper, the business as title",
       "address,phone,street,title,totalScore,url,website\n"
       "\"123 Main St, Austin, TX 78701\",(512) 555-0199,123 Main St,Joe's Plumbing,4.7,"
       "https://www.google.com/maps/search/?api=1&query=Joe%27s,https://joesplumbing.example/\n",
       {{"Joe's Plumbing",
         "",
         "",
         "(512) 555-0199",
         "https://joesplumbing.example/",
         "123 Main St, Austin, TX 78701",
         "",
         "",
         {}}}},
      {"snake case",
       "company_name,first_name,last_name,job_title,email_address,phone_number,website_url,"
       "street_address\n"
       "Kona Coffee Co,Mele,Kahale,Manager,jane@konacoffee.example,808-555-0177,"
       "konacoffee.example,\"1 Alii Dr, Kailua-Kona, HI\"\n",
       {{"Kona Coffee Co",
         "Mele Kahale",
         "Manager",
         "808-555-0177",
         "konacoffee.example",
         "1 Alii Dr, Kailua-Kona, HI",
         "",
         "",
         {"jane@konacoffee.example"}}}},
      {"first and last names beside the business name",
       "Name,First Name,Last Name,Phone\n"
       "Sunrise Dental,Maria,Lopez,(512) 555-0110\n"
       "Harbor Cafe,,,(512) 555-0111\n",
       {{"Sunrise Dental", "Maria Lopez", "", "(512) 555-0110", "", "", "", "", {}},
        {"Harbor Cafe", "", "", "(512) 555-0111", "", "", "", "", {}}}},
      {"an organisation and its contact",
       "Organisation,Contact Name,Last Name,Email\nHarbor Cafe,Ann Lee,Lee,ann@harbor.example\n",
       {{"Harbor Cafe", "Ann Lee", "", "", "", "", "", "", {"ann@harbor.example"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    Result<std::vector<Lead>> leads = leadsFromCSV(c.csv);
    ASSERT_TRUE(leads) << leads.error().text();
    // Has to stop the test on a mismatch: the loop below indexes the leads by the expected count
    // and would otherwise read past their end.
    ASSERT_EQ(leads->size(), c.want.size());
    for (size_t i = 0; i < c.want.size(); ++i) {
      const Lead& l = (*leads)[i];
      const Want& w = c.want[i];
      EXPECT_EQ(l.name, w.name);
      EXPECT_EQ(l.contactName, w.contactName);
      EXPECT_EQ(l.contactTitle, w.contactTitle);
      // None of these files has a confidence column, so source and confidence follow from the name
      // alone: "manual" and "high" with one, both empty without. That is why Want has no members
      // for them.
      EXPECT_EQ(l.contactSource, w.contactName.empty() ? "" : "manual");
      EXPECT_EQ(l.contactConfidence, w.contactName.empty() ? "" : "high");
      EXPECT_EQ(l.phone, w.phone);
      EXPECT_EQ(l.website, w.website);
      EXPECT_EQ(l.address, w.address);
      EXPECT_EQ(l.category, w.category);
      EXPECT_EQ(l.notes, w.notes);
      EXPECT_EQ(l.emails, w.emails);
    }
  }
}

// Spreadsheets set to languages whose decimal mark is a comma separate fields
// with semicolons, and some tools with tabs; the header row tells which.
TEST(ImportCSV, ReadsSemicolonAndTabSeparatedFiles) {
  struct Case {
    std::string_view name, csv;
    std::vector<std::string> names, addresses;
  };
  // Separators inside quotes do not count, so "Business Name; legal" is a single header, the comma
  // stays in force and "Acme;1 Main St" is one field. In the last two cases the losing separator
  // stays inside a header such as "address;notes", which is still the address column because it
  // contains "address"; its cells keep the separator too.
  const Case cases[] = {
      {"semicolons",
       "Business Name;Address\nAcme;1 Main St\nBeta;\"2 Main St; rear, left\"\n",
       {"Acme", "Beta"},
       {"1 Main St", "2 Main St; rear, left"}},
      {"a comma only inside a quoted header",
       "\"Business Name, legal\";Address\r\nAcme;1 Main St\r\n",
       {"Acme"},
       {"1 Main St"}},
      {"tabs", "Name\tAddress\nAcme\t\"1 Main St, Austin\"\n", {"Acme"}, {"1 Main St, Austin"}},
      {"a semicolon only inside quotes is one column",
       "\"Business Name; legal\"\nAcme;1 Main St\n",
       {"Acme;1 Main St"},
       {""}},
      {"commas win over semicolons",
       "Name,Address;Notes\nAcme,1 Main St;x\n",
       {"Acme"},
       {"1 Main St;x"}},
      {"semicolons win over tabs",
       "Name;Address\tNotes\nAcme;1 Main St\tx\n",
       {"Acme"},
       {"1 Main St\tx"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<std::vector<Lead>> leads = leadsFromCSV(c.csv);
    ASSERT_TRUE(leads) << leads.error().text();
    // Comparing whole lists also checks the number and order of the rows. A row without an address
    // adds "", which keeps both lists in step.
    std::vector<std::string> names, addresses;
    for (const Lead& l : *leads) {
      names.push_back(l.name);
      addresses.push_back(l.address);
    }
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(addresses, c.addresses);
  }
}

// Title, source and confidence describe a contact, so they are kept only when there is a contact
// name.
TEST(ImportCSV, ContactOnlyWithAName) {
  EXPECT_EQ(only("Name,Owner\nA,Ann Lee\n").contactConfidence, "high");
  // "Title" is the person's title here because "Name" already supplies the business. Both "Owner"
  // and "High" are present in the row and are still dropped, as no column gives a contact name.
  const Lead titleOnly = only("Name,Title,Contact Confidence\nA,Owner,High\n");
  EXPECT_EQ(titleOnly.contactName, "");
  EXPECT_EQ(titleOnly.contactTitle, "");
  EXPECT_EQ(titleOnly.contactSource, "");
  EXPECT_EQ(titleOnly.contactConfidence, "");
}

TEST(ImportCSV, ShortRowsAndRowsWithoutName) {
  // The first row has one field for three columns, and the absent cells read as empty. The second
  // has an empty name and still becomes a lead: reading does not filter out nameless rows.
  Result<std::vector<Lead>> leads = leadsFromCSV("Company,Phone,Notes\nAcme\n,808-555-0100\n");
  ASSERT_TRUE(leads);
  ASSERT_EQ(leads->size(), 2u);
  EXPECT_EQ((*leads)[0].name, "Acme");
  EXPECT_EQ((*leads)[0].phone, "");
  EXPECT_EQ((*leads)[1].name, "");
  EXPECT_EQ((*leads)[1].phone, "808-555-0100");
}

TEST(ImportCSV, RefusesWhatIsNoLeadList) {
  // `text` is a std::string because some inputs hold NUL characters; a view made from a plain
  // literal would end at the first one.
  struct Case {
    std::string name, text;
    std::string_view want;
  };
  // The order of the checks decides the message. "Phone\n" lacks a name column too, but the demand
  // for a data row comes first, so the answer is kNotACsv. Blank lines are not rows, however many
  // there are. The ""s literals keep their embedded NULs, which are refused anywhere in the text;
  // the control-character case has no NUL and is caught by the header check instead.
  const std::vector<Case> cases = {
      {"empty", "", kNotACsv},
      {"header only", "Name,Phone\n", kNotACsv},
      {"header and empty lines", "Name,Phone\n\n\r\n\n", kNotACsv},
      {"a million empty lines", std::string(1'000'000, '\n'), kNotACsv},
      {"no name column", "Business Type,Phone\nPlumber,808-555-0100\n", kNoNameColumn},
      {"no name column, semicolons", "Business Type;Phone\nPlumber;808-555-0100\n", kNoNameColumn},
      {"a title beside a job title", "Title,Job Title\nOwner,CEO\n", kNoNameColumn},
      // files that are no text at all
      {"a workbook", "PK\x03\x04\x14\0\x06\0\x08\0\0\0!\0Name,x\na,b\n"s, kNotACsv},
      {"a NUL further down", "Name,Phone\nAcme,1\n\0\n"s, kNotACsv},
      {"control characters in the header", "\x1f\x8b\x08\x04Name,x\nAcme,1\n", kNotACsv},
      {"header only without a name column", "Phone\n", kNotACsv},
  };
  for (const Case& c : cases) {
    Result<std::vector<Lead>> r = leadsFromCSV(c.text);
    // Stops before error() is read, which is valid only on a failed result.
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().userMsg(), std::string(c.want)) << c.name;
  }
  // One column whose name holds a semicolon but a comma-separated file is fine.
  EXPECT_TRUE(leadsFromCSV("Name,Notes\nA;B,x\n"));
}

// Pins both sides of the limit. The check runs before each lead is added, so the row that fills
// the list to 100,000 passes and the error needs one further row.
TEST(ImportCSV, RefusesMoreThanAHundredThousandRows) {
  std::string text = "Name\n";
  for (size_t i = 0; i < kMaxImportRows; ++i) text += "A\n";
  Result<std::vector<Lead>> r = leadsFromCSV(text);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->size(), kMaxImportRows);
  // One more row on the same text is the smallest input over the limit, and it fails the import as
  // a whole instead of returning the first 100,000 leads.
  text += "A\n";
  r = leadsFromCSV(text);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().userMsg(), std::string(kTooManyRows));
}

}  // namespace
}  // namespace pemberlox
