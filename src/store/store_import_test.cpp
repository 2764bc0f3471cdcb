// The import's batch: which leads it adds, what it counts, and its one save.
#include <gtest/gtest.h>

#include <mutex>

#include "base/files_testing.h"
#include "store/store.h"
#include "store/store_testing.h"
#include "store/temp_dir_testing.h"

namespace pemberlox {
namespace {

// Leaves id, status and foundAt blank, for the store to fill in as it adds the lead. Without a
// phone the lead has no duplicate key, so it is never taken for a known one.
Lead named(std::string name, std::string phone = "") {
  Lead l;
  l.name = std::move(name);
  l.phone = std::move(phone);
  l.source = "import";
  return l;
}

std::vector<std::string> namesOf(const std::vector<Lead>& leads) {
  std::vector<std::string> names;
  for (const Lead& l : leads) names.push_back(l.name);
  return names;
}

// `files` stands before `st` because members are destroyed in reverse order and the store keeps a
// reference to it.
class StoreImport : public testing::Test {
 protected:
  TempDir tmp;
  FaultyFiles files;
  std::unique_ptr<Store> st;

  void SetUp() override {
    auto opened = OpenStore(tmp / "data", StoreEnv{&files, tmp / "secret.key"});
    ASSERT_TRUE(opened) << opened.error().text();
    st = std::move(*opened);
  }
};

TEST_F(StoreImport, AddsNewLeadsAndSkipsKnownAndNamelessOnes) {
  {
    Lead stored = named("Stored Co", "808-555-0100");
    ASSERT_TRUE(StoreTesting(*st).add(stored));
  }
  ASSERT_TRUE(st->Remove(st->Leads().front().id));  // its phone is now blocked
  {
    Lead kept = named("Kept Co", "808-555-0300");
    ASSERT_TRUE(StoreTesting(*st).add(kept));
  }

  // Phones match by their digits without the leading 1: "+1 808 555 0200" meets "808-555-0200"
  // from the same batch, and "(808) 555-0100" meets the blocked number. The three added are New Co
  // and both rows without a phone; two known phones, one blocked phone and two blank names make
  // the five skipped.
  const ImportResult r = st->Import({
      named("New Co", "808-555-0200"),
      named("Same phone, other name", "+1 808 555 0200"),  // the row above's business
      named("Blocked again", "(808) 555-0100"),
      named("Known", "808.555.0300"),
      named(" \t ", "808-555-0400"),
      named("", "808-555-0500"),
      named("No keys at all"),
      named("No keys at all"),
  });
  ASSERT_TRUE(r.saved) << r.saved.error().text();
  EXPECT_EQ(r.added, 3);
  EXPECT_EQ(r.skipped, 5);

  std::vector<Lead> all = st->Leads();
  // The foundAt times come from the clock and decide the order of Leads(), so the names are sorted
  // before they are compared.
  std::vector<std::string> names = namesOf(all);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"Kept Co", "New Co", "No keys at all", "No keys at all"}));
  for (const Lead& l : all) {
    EXPECT_EQ(l.status, "New") << l.name;
    EXPECT_EQ(l.id.size(), 16u) << l.name;
    EXPECT_FALSE(l.foundAt.isZero()) << l.name;
  }
  // The file on disk holds the batch.
  auto reopened = OpenStore(tmp / "data", StoreEnv{&files, tmp / "secret.key"});
  ASSERT_TRUE(reopened);
  EXPECT_EQ((*reopened)->Leads().size(), 4u);
}

TEST_F(StoreImport, SavesOnceAlsoWhenNothingIsNew) {
  const int before = files.writes();
  const ImportResult r = st->Import({named(""), named("  ")});
  EXPECT_TRUE(r.saved);
  EXPECT_EQ(r.added, 0);
  EXPECT_EQ(r.skipped, 2);
  EXPECT_EQ(files.writes(), before + 1);
  // Still no lead was ever added: the list stays null in the file.
  EXPECT_NE(readBytes(tmp / "data/leads.json").value_or("").find("\"leads\": null"),
            std::string::npos);

  const int again = files.writes();
  std::vector<Lead> many;
  for (int i = 0; i < 50; ++i) many.push_back(named("Co " + std::to_string(i)));
  // Without phones no row repeats another, so all 50 go in; a save for each lead would show here
  // as 50 writes.
  EXPECT_EQ(st->Import(std::move(many)).added, 50);
  EXPECT_EQ(files.writes(), again + 1);
}

TEST_F(StoreImport, AFailedSaveKeepsTheLeadsForTheNextSave) {
  // No byte gets through, so the save fails when the lead is already in memory; that is why
  // `added` is still 1.
  files.failWritesAfter(0);
  const ImportResult r = st->Import({named("Joe's", "808-555-0100")});
  ASSERT_FALSE(r.saved);
  EXPECT_EQ(r.added, 1);
  EXPECT_EQ(st->Leads().size(), 1u);

  files.heal();
  ASSERT_TRUE(st->Save());
  auto reopened = OpenStore(tmp / "data", StoreEnv{&files, tmp / "secret.key"});
  ASSERT_TRUE(reopened);
  EXPECT_EQ(namesOf((*reopened)->Leads()), std::vector<std::string>{"Joe's"});
}

}  // namespace
}  // namespace pemberlox
