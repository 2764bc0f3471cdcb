// The two exports as files on disk: what they hold, where they go, and what
// is left when something fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "base/files_testing.h"
#include "outreach/drafts_export.h"
#include "outreach/export_leads.h"
#include "outreach/local_zone_testing.h"
#include "store/store_testing.h"
#include "store/temp_dir_testing.h"
#include "store/test_store_testing.h"

namespace pemberlox {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBOM = "\xEF\xBB\xBF";
constexpr const char* kLeadHeader =
    "Business Name,Contact Name,Job Title,Contact Confidence,Email,Phone,Website,Address,City,"
    "Category,Rating,Reviews,Status,Other Emails,Facebook,Instagram,LinkedIn,Search,Source,Found,"
    "Notes,Map Link\n";
constexpr const char* kDraftHeader =
    "Business Name,Contact Name,Job Title,Contact Confidence,Email,Subject,Message,Phone,Website,"
    "City,Status\n";
// A full minute, so kNow + 30 still carries the stamp 1425.
constexpr time_t kNow = 1741357500;  // 2025-03-07 14:25 UTC

class Export : public ::testing::Test {
 protected:
  // Declared first because the store and the paths below are initialised from it. Members are
  // destroyed in reverse order, so the store goes before the folder it lives in.
  TempDir tmp;
  // Holds local time at UTC, so the file names read 1425 and the Found dates match the UTC days
  // whatever the computer's zone.
  LocalZone utc{"UTC0"};
  std::unique_ptr<Store> store = openTestStore(tmp / "data", tmp / "secret.key");
  // Not created here: the exports are expected to make the folder themselves.
  std::string downloads = tmp / "Downloads";
  std::string leadFile = downloads + "/Pemberlox leads 2025-03-07 1425.csv";

  // Adds a lead found at `foundAt`; gives its id.
  std::string add(Lead l, const char* foundAt = "2025-03-01T10:00:00Z") {
    l.foundAt = *Timestamp::parse(foundAt);
    EXPECT_TRUE(StoreTesting(*store).add(l));
    return l.id;
  }
  static Lead lead(std::string name, std::string phone = "", std::string status = "") {
    Lead l;
    l.name = std::move(name);
    l.phone = std::move(phone);
    l.status = std::move(status);
    return l;
  }
  std::vector<std::string> filesIn(const std::string& dir) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    // directory_iterator gives the entries in no fixed order, so they are sorted before a
    // comparison.
    std::sort(names.begin(), names.end());
    return names;
  }
};

// The leads are added out of date order, so the expected rows prove an order by foundAt and not by
// insertion.
TEST_F(Export, WritesTheChosenLeadsNewestFirst) {
  const std::string older = add(lead("Older Co", "808-555-0100"), "2025-01-01T00:00:00Z");
  const std::string newer = add(lead("=HYPERLINK(\"x\")", "+1 (512) 555 12 34"));
  add(lead("Other", "808-555-0300"), "2024-06-01T00:00:00Z");

  Result<LeadExport> all = exportLeads(*store, realFiles(), downloads, kNow, {});
  ASSERT_TRUE(all) << all.error().text();
  EXPECT_EQ(all->path, leadFile);
  EXPECT_EQ(all->count, 3);
  const std::string text = *readBytes(leadFile);
  ASSERT_TRUE(text.starts_with(std::string(kBOM) + kLeadHeader));
  // A name starting with "=" gets an apostrophe in front, so that a spreadsheet reads it as text,
  // and its quotes are doubled; the phone starting with "+" stays as it is. The empty status given
  // to lead() comes out as New.
  EXPECT_EQ(text.substr(kBOM.size() + std::string_view(kLeadHeader).size()),
            "\"'=HYPERLINK(\"\"x\"\")\",,,,,+1 (512) 555 12 34,,,,,,,New,,,,,,,2025-03-01,,\n"
            "Older Co,,,,,808-555-0100,,,,,,,New,,,,,,,2025-01-01,,\n"
            "Other,,,,,808-555-0300,,,,,,,New,,,,,,,2024-06-01,,\n");

  // Two real ids and an unknown one: the unknown id is passed over without an error, so the count
  // is 2.
  Result<LeadExport> some =
      exportLeads(*store, realFiles(), downloads, kNow, {older, "no-such-id", newer});
  ASSERT_TRUE(some);
  EXPECT_EQ(some->count, 2);
  const std::string chosen = *readBytes(leadFile);
  // Three line ends are the header and two rows. The same kNow gives the same name, so this file
  // has replaced the one with three rows.
  EXPECT_EQ(std::count(chosen.begin(), chosen.end(), '\n'), 3);

  // A choice that matches nothing differs from an empty choice: it succeeds with a header and no
  // rows, while {} above wrote all three leads.
  Result<LeadExport> none = exportLeads(*store, realFiles(), downloads, kNow, {"no-such-id"});
  ASSERT_TRUE(none);
  EXPECT_EQ(none->count, 0);
  EXPECT_EQ(*readBytes(leadFile), std::string(kBOM) + kLeadHeader);
}

TEST_F(Export, TwoExportsInOneMinuteLeaveOneWholeFile) {
  add(lead("First", "808-555-0100"));
  ASSERT_TRUE(exportLeads(*store, realFiles(), downloads, kNow, {}));
  add(lead("Second", "808-555-0200"), "2025-03-02T00:00:00Z");
  // Thirty seconds later is 14:25:30, the same stamp, so the second export takes the first one's
  // place. The single name in the folder also shows that no temporary file stays behind.
  ASSERT_TRUE(exportLeads(*store, realFiles(), downloads, kNow + 30, {}));
  EXPECT_EQ(filesIn(downloads), std::vector<std::string>{fs::path(leadFile).filename()});
  EXPECT_NE(readBytes(leadFile)->find("Second"), std::string::npos);
}

TEST_F(Export, ReplacesALinkOfTheSameNameWithoutWritingThroughIt) {
  add(lead("Joe's", "808-555-0100"));
  // The folder has to exist before the export here, to hold the link.
  fs::create_directories(downloads);
  const std::string target = tmp / "precious.txt";
  writeBytes(target, "keep me");
  fs::create_symlink(target, leadFile);

  ASSERT_TRUE(exportLeads(*store, realFiles(), downloads, kNow, {}));
  // Opening leadFile for writing would have followed the link and overwritten the target; instead
  // the link itself gives way to a regular file.
  EXPECT_EQ(*readBytes(target), "keep me");
  EXPECT_FALSE(fs::is_symlink(leadFile));
  EXPECT_NE(readBytes(leadFile)->find("Joe's"), std::string::npos);
}

// Breaks the export at two points, while writing and while renaming, and expects the earlier file
// whole after both.
TEST_F(Export, AFailedWriteLeavesTheEarlierFileAsItWas) {
  add(lead("Joe's", "808-555-0100"));
  ASSERT_TRUE(exportLeads(*store, realFiles(), downloads, kNow, {}));
  const std::string before = *readBytes(leadFile);
  // A second lead makes the new text differ from `before`, so a replaced file could not pass the
  // comparison.
  add(lead("Later", "808-555-0200"));

  FaultyFiles files;
  files.failWritesAfter(10);
  Result<LeadExport> r = exportLeads(*store, files, downloads, kNow, {});
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().text().find("no space left on device"), std::string::npos);
  EXPECT_EQ(*readBytes(leadFile), before);
  EXPECT_EQ(filesIn(downloads).size(), 1u) << "the temporary file is removed";

  // Writing works again after heal(), so this failure comes from the rename, when the temporary
  // file is already complete.
  files.heal();
  files.failRenames(EACCES);
  ASSERT_FALSE(exportLeads(*store, files, downloads, kNow, {}));
  EXPECT_EQ(*readBytes(leadFile), before);
  EXPECT_EQ(filesIn(downloads).size(), 1u);
}

TEST_F(Export, FolderErrors) {
  add(lead("Joe's", "808-555-0100"));
  // No file can be made in the folder: the message names the folder.
  FaultyFiles files;
  files.failCreates(EACCES);
  Result<LeadExport> r = exportLeads(*store, files, downloads, kNow, {});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().userMsg(), "Couldn't save the file to " + downloads);

  // The folder cannot be made: the system's own error.
  const std::string notAFolder = tmp / "not-a-folder";
  // A plain file as the parent makes creating "Downloads" below it fail, whatever rights the test
  // runs with.
  writeBytes(notAFolder, "a file where the folder should be");
  r = exportLeads(*store, realFiles(), notAFolder + "/Downloads", kNow, {});
  ASSERT_FALSE(r);
  // Unlike the case above, this error carries no message for the user, so its text() is checked.
  EXPECT_FALSE(r.error().isUser());
  EXPECT_NE(r.error().text().find("not a directory"), std::string::npos) << r.error().text();
}

// Adds two templates to the fixture. The name of the first holds "/", ":" and "?" to exercise the
// file name cleaning; the second is chosen by its id "t2".
class Drafts : public Export {
 protected:
  // Runs after the members of Export are built, so the store is already open.
  void SetUp() override {
    ASSERT_TRUE(store->SetSettings([](Settings& s) {
      s.templates = {{"t1", "Spring/Summer: offer?", "Hi {business}", "Dear {first_name},"},
                     {"t2", "Second", "Re: {business}", "Again, {city}"}};
    }));
  }
  std::string draftsFile(std::string_view name) const {
    return downloads + "/Pemberlox email drafts - " + std::string(name) + " 2025-03-07 1425.csv";
  }
  std::string statusOf(const std::string& id) { return store->GetLead(id)->status; }
};

// Covers a New lead with an address, a Replied lead without one, an unknown id and a lead left
// out. Both chosen leads get a row, with or without an e-mail address; withEmail counts the one
// that has it.
TEST_F(Drafts, WritesOneDraftPerChosenLeadAndMarksOnlyNewOnes) {
  Lead withMail = lead("Kona Cleaning", "808-555-0100");
  withMail.emails = {"aloha@kona.example"};
  withMail.address = "1 Ala Moana, Honolulu, HI 96815";
  const std::string fresh = add(withMail, "2025-03-02T00:00:00Z");
  const std::string replied = add(lead("Replied Roofing", "808-555-0200", "Replied"));
  const std::string notChosen = add(lead("Other", "808-555-0300"));

  Result<DraftsExport> r = exportDrafts(*store, realFiles(), downloads, kNow,
                                        {{fresh, replied, "no-such-id"}, "t2", true});
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->path, draftsFile("Second"));
  EXPECT_EQ(r->count, 2);
  EXPECT_EQ(r->withEmail, 1);
  EXPECT_EQ(r->marked, 1);
  // Kona Cleaning reads New here although the store says Contacted afterwards: the row shows the
  // lead as it was before marking. The missing address of the second lead gives "your area" in the
  // message but an empty City cell.
  EXPECT_EQ(*readBytes(r->path), std::string(kBOM) + kDraftHeader +
                                     "Kona Cleaning,,,,aloha@kona.example,Re: Kona Cleaning,"
                                     "\"Again, Honolulu\",808-555-0100,,Honolulu,New\n"
                                     "Replied Roofing,,,,,Re: Replied Roofing,\"Again, your area\","
                                     "808-555-0200,,,Replied\n");
  // Marking moves New to Contacted and leaves a further status such as Replied alone, so no
  // progress is lost.
  EXPECT_EQ(statusOf(fresh), "Contacted");
  EXPECT_EQ(statusOf(replied), "Replied");
  EXPECT_EQ(statusOf(notChosen), "New");
}

TEST_F(Drafts, ChoosesTheTemplate) {
  const std::string id = add(lead("Joe's", "808-555-0100"));
  // An unknown id takes the first template; its name is cleaned for the file.
  Result<DraftsExport> r =
      exportDrafts(*store, realFiles(), downloads, kNow, {{id}, "gone", false});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->path, draftsFile("SpringSummer offer"));
  // The last argument, false, asks for no marking, so the lead stays New.
  EXPECT_EQ(r->marked, 0);
  EXPECT_EQ(statusOf(id), "New");

  // Settings without templates yield a built-in one with an empty name, even though "t1" was asked
  // for.
  Settings none;
  const EmailTemplate t = chooseTemplate(none, "t1");
  EXPECT_EQ(t.name, "");
  EXPECT_EQ(t.subject, "Quick question for {business}");
  EXPECT_TRUE(t.body.starts_with("Hi {first_name},\n\nI came across {business}"));
}

TEST_F(Drafts, NothingIsMarkedWhenTheFileCannotBeWritten) {
  const std::string id = add(lead("Joe's", "808-555-0100"));
  FaultyFiles files;
  files.failWritesAfter(5);
  // Marking is requested here, so a status changed before the file was complete would show up as
  // Contacted.
  ASSERT_FALSE(exportDrafts(*store, files, downloads, kNow, {{id}, "t1", true}));
  EXPECT_EQ(statusOf(id), "New");
}

}  // namespace
}  // namespace pemberlox
