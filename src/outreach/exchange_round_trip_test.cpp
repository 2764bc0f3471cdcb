// A lead file written by the export and imported again: the headers are
// recognised, known businesses are skipped, and what the file carries about
// each lead comes back.
#include <gtest/gtest.h>

#include <mutex>

#include "outreach/export_leads.h"
#include "outreach/import_csv.h"
#include "store/store_testing.h"
#include "store/temp_dir_testing.h"
#include "store/test_store_testing.h"

namespace pemberlox {
namespace {

Lead exported(std::string name, std::string phone) {
  Lead l;
  l.name = std::move(name);
  l.phone = std::move(phone);
  l.source = "google";
  return l;
}

TEST(ExchangeRoundTrip, AnExportedFileImportsAgain) {
  TempDir tmp;
  std::unique_ptr<Store> st = openTestStore(tmp / "a", tmp / "secret.key");
  ASSERT_TRUE(st);

  Lead unsure = exported("=Unsure, \"Contact\" Co", "808-555-0100");
  unsure.contactName = "Ann Lee";
  unsure.contactSource = "https://unsure.example/about";
  unsure.emails = {"ann@unsure.example", "info@unsure.example", "sales@unsure.example"};
  unsure.notes = "-call back\nafter lunch";
  unsure.status = "Demo booked";
  Lead titled = exported("Titled Co", "");
  titled.website = "https://www.titled.example/home";
  titled.contactName = "Bo Kim";
  titled.contactTitle = "Owner";
  titled.contactSource = "https://titled.example";
  titled.status = "Customer";
  Lead keyless = exported("Keyless Co", "");
  {
    StoreTesting inside(*st);
    for (Lead* l : {&unsure, &titled, &keyless}) ASSERT_TRUE(inside.add(*l));
  }
  std::string text;
  ASSERT_EQ(appendLeadFile(text, st->Leads(), {}), 3);

  Result<std::vector<Lead>> leads = leadsFromCSV(text);
  ASSERT_TRUE(leads) << leads.error().text();
  ASSERT_EQ(leads->size(), 3u);

  // Into the same list: the two businesses with keys are known, the one
  // without any key is added a second time.
  const ImportResult same = st->Import(*leads);
  EXPECT_EQ(same.added, 1);
  EXPECT_EQ(same.skipped, 2);

  // Into a fresh list: every lead comes back with what the file holds.
  std::unique_ptr<Store> fresh = openTestStore(tmp / "b", tmp / "secret.key");
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->Import(*leads).added, 3);
  for (const Lead& l : fresh->Leads()) {
    const Lead& orig = l.phone == unsure.phone ? unsure : l.website.empty() ? keyless : titled;
    // The formula guard's quote stays; everything else is as it was.
    EXPECT_EQ(l.name, &orig == &unsure ? "'" + orig.name : orig.name);
    EXPECT_EQ(l.emails, orig.emails) << l.name;
    EXPECT_EQ(l.contactName, orig.contactName) << l.name;
    EXPECT_EQ(l.contactTitle, orig.contactTitle) << l.name;
    EXPECT_EQ(l.contactConfidence, orig.contactConfidence) << l.name;
    EXPECT_EQ(l.status, orig.status) << l.name;
    EXPECT_EQ(l.website, orig.website) << l.name;
    EXPECT_EQ(l.source, "import");
  }
  EXPECT_EQ(unsure.contactConfidence, "low");
}

}  // namespace
}  // namespace pemberlox
