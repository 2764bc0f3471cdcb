// A lead file written by the export and imported again: the headers are
// recognised, known businesses are skipped, and what the file carries about
// each lead comes back.
#include <gtest/gtest.h>

#include <mutex>

#include "base/json_writer.h"
#include "outreach/csv_reader.h"
#include "outreach/csv_row.h"
#include "outreach/export_leads.h"
#include "outreach/import_csv.h"
#include "store/records_json.h"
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

// The file as a spreadsheet program set to a language with a decimal comma
// saves it again: fields separated by semicolons, quoted when they hold one,
// rows ending in CR LF.
std::string resavedWithSemicolons(std::string_view text) {
  text.remove_prefix(kByteOrderMark.size());
  std::string out(kByteOrderMark);
  CsvReader reader(text);
  for (std::vector<std::string> row; reader.next(row);) {
    for (size_t i = 0; i < row.size(); ++i) {
      if (i > 0) out += ';';
      if (row[i].find_first_of(";\"\r\n") == std::string::npos) {
        out += row[i];
        continue;
      }
      out += '"';
      for (char c : row[i]) out += c == '"' ? std::string("\"\"") : std::string(1, c);
      out += '"';
    }
    out += "\r\n";
  }
  return out;
}

std::vector<std::string> asJSON(const std::vector<Lead>& leads) {
  std::vector<std::string> out;
  for (const Lead& l : leads) {
    JsonWriter w(out.emplace_back(), false);
    writeJSONValue(w, l);
  }
  return out;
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

  // Saved again with semicolons, the file gives the same leads.
  const std::string resaved = resavedWithSemicolons(text);
  ASSERT_NE(resaved.find(";\"info@unsure.example; sales@unsure.example\";"), std::string::npos)
      << resaved;
  Result<std::vector<Lead>> again = leadsFromCSV(resaved);
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_EQ(asJSON(*again), asJSON(*leads));
}

// A web site cell that holds a label rather than an address ties no two
// businesses together.
TEST(ExchangeRoundTrip, AWebSiteLabelIsNoDuplicate) {
  TempDir tmp;
  std::unique_ptr<Store> st = openTestStore(tmp / "a", tmp / "secret.key");
  ASSERT_TRUE(st);
  Result<std::vector<Lead>> leads =
      leadsFromCSV("Name,Website\nLee's Bakery,Home\nCarter Roofing,Home\nKona Coffee,home\n");
  ASSERT_TRUE(leads) << leads.error().text();
  const ImportResult r = st->Import(*leads);
  EXPECT_EQ(r.added, 3);
  EXPECT_EQ(r.skipped, 0);
}

}  // namespace
}  // namespace pemberlox
