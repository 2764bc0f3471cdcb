// The duplicate index inside the store: what counts as known, what adding
// does, and that deleted businesses stay refused across a reopen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "base/json_writer.h"
#include "store/dedupe.h"
#include "store/records_json.h"
#include "store/store.h"
#include "store/store_testing.h"
#include "store/temp_dir_testing.h"
#include "store/test_store_testing.h"

namespace pemberlox {
namespace {

using testing::ElementsAre;
using testing::Pair;
using testing::UnorderedElementsAre;

Lead joes() {
  Lead l;
  l.name = "Joe's Plumbing, LLC";
  l.address = "123 Main St, Austin, TX 78701";
  l.phone = "(512) 555-0147";
  l.website = "https://www.joesplumbing.com/";
  l.placeId = "ChIJjoe";
  return l;
}

class KeyIndexTest : public testing::Test {
 protected:
  TempDir tmp;
  std::string dataDir = tmp / "data";

  std::unique_ptr<Store> open() { return openTestStore(dataDir, tmp / "secret.key"); }
  // Adds under the lock, as the search job and the import do.
  static bool add(Store& st, Lead l) {
    StoreTesting t(st);
    return t.add(l);
  }
  static bool known(Store& st, const Lead& l) {
    StoreTesting t(st);
    return t.isKnown(l);
  }
};

TEST_F(KeyIndexTest, AddingCompletesTheLeadAndIndexesEveryKey) {
  auto st = open();
  Lead l = joes();
  l.contactName = "Joe Smith";  // no confidence given: normalised on the way in
  l.contactTitle = "Owner";
  {
    StoreTesting t(*st);
    ASSERT_TRUE(t.add(l));
  }
  EXPECT_THAT(l.id, testing::MatchesRegex("[0-9a-f]{16}"));
  EXPECT_EQ(l.status, "New");
  EXPECT_FALSE(l.foundAt.isZero());
  EXPECT_EQ(l.updatedAt, l.foundAt);
  EXPECT_EQ(l.contactConfidence, "high");

  StoreTesting t(*st);
  const auto& stored = *t.data().leads;
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].id, l.id);
  EXPECT_EQ(stored[0].contactConfidence, "high");
  const std::vector<std::string> keys = DedupeKeys(l);
  ASSERT_EQ(keys.size(), 5u);  // pid, tel, web, na, nc
  for (const std::string& k : keys) EXPECT_EQ(t.keys().at(k), l.id) << k;
}

TEST_F(KeyIndexTest, AddingKeepsWhatTheCallerGave) {
  auto st = open();
  Lead l = joes();
  l.id = "00000000000000ab";
  l.status = "Customer";
  l.foundAt = *Timestamp::parse("2024-05-01T10:00:00Z");
  ASSERT_TRUE(add(*st, l));
  StoreTesting t(*st);
  const Lead& stored = t.data().leads->at(0);
  EXPECT_EQ(stored.id, "00000000000000ab");
  EXPECT_EQ(stored.status, "Customer");
  EXPECT_EQ(stored.foundAt.format(), "2024-05-01T10:00:00Z");
  EXPECT_GT(stored.updatedAt, stored.foundAt);
}

TEST_F(KeyIndexTest, OneSharedKeyMakesAResultKnown) {
  auto st = open();
  ASSERT_TRUE(add(*st, joes()));

  // Each candidate shares exactly one key with the stored lead.
  Lead phoneOnly;
  phoneOnly.name = "Totally Different Name";
  phoneOnly.phone = "+1 512-555-0147";
  Lead webOnly;
  webOnly.website = "http://JOESPLUMBING.com:80/about";
  Lead placeIdOnly;
  placeIdOnly.placeId = "ChIJjoe";
  Lead nameAndCity;
  nameAndCity.name = "The Joe's Plumbing Company";
  nameAndCity.address = "Suite 9, Austin, TX";
  for (const Lead& c : {phoneOnly, webOnly, placeIdOnly, nameAndCity}) {
    SCOPED_TRACE(DedupeKeys(c).at(0));
    EXPECT_TRUE(known(*st, c));
    EXPECT_FALSE(add(*st, c));
  }
  Lead other;
  other.name = "Joe's Plumbing";
  other.address = "9 Oak Ave, Dallas, TX";  // same name, another place and city
  other.placeId = "ChIJjoe2";
  EXPECT_FALSE(known(*st, other));
  EXPECT_TRUE(add(*st, other));
  EXPECT_FALSE(add(*st, other));  // the same lead again
  StoreTesting t(*st);
  EXPECT_EQ(t.data().leads->size(), 2u);
}

TEST_F(KeyIndexTest, LeadWithoutKeysIsNeverKnown) {
  auto st = open();
  Lead l;
  l.name = "LLC";
  l.website = "https://facebook.com/somebody";
  EXPECT_TRUE(DedupeKeys(l).empty());
  EXPECT_TRUE(add(*st, l));
  EXPECT_TRUE(add(*st, l));
}

TEST_F(KeyIndexTest, DeletedBusinessStaysRefusedAfterReopening) {
  {
    auto st = open();
    Lead l = joes();
    {
      StoreTesting t(*st);
      ASSERT_TRUE(t.add(l));
      ASSERT_TRUE(t.save());
    }
    ASSERT_TRUE(st->Remove(l.id));
    StoreTesting t(*st);
    EXPECT_TRUE(t.keys().empty());
  }
  auto st = open();
  // Known only through the deleted lead's keys, one kind at a time.
  Lead byPhone;
  byPhone.phone = "512 555 0147";
  Lead byWeb;
  byWeb.website = "joesplumbing.com";
  Lead byName;
  byName.name = "JOE'S PLUMBING";
  byName.address = "123 Main St";
  for (const Lead& c : {byPhone, byWeb, byName}) {
    EXPECT_TRUE(known(*st, c)) << DedupeKeys(c).at(0);
    EXPECT_FALSE(add(*st, c));
  }
}

TEST_F(KeyIndexTest, OpenIndexesTheFileLaterLeadWinning) {
  DataFile d;
  d.version = 1;
  Lead a = joes();
  a.id = "aaaaaaaaaaaaaaaa";
  Lead b;
  b.id = "bbbbbbbbbbbbbbbb";
  b.phone = "512-555-0147";  // the same phone as a
  b.osmId = "node/1";
  d.leads = {a, b};
  d.blocked = {"tel:8085550000", "web:gone.example"};
  std::string bytes;
  JsonWriter w(bytes, true);
  writeJSONValue(w, d);
  std::filesystem::create_directories(dataDir);
  writeBytes(dataDir + "/leads.json", bytes);

  auto st = open();
  StoreTesting t(*st);
  EXPECT_EQ(t.keys().at("tel:5125550147"), "bbbbbbbbbbbbbbbb");
  EXPECT_EQ(t.keys().at("pid:ChIJjoe"), "aaaaaaaaaaaaaaaa");
  EXPECT_EQ(t.keys().at("osm:node/1"), "bbbbbbbbbbbbbbbb");
  EXPECT_EQ(t.keys().size(), DedupeKeys(a).size() + 1);
  EXPECT_THAT(t.blocked(), UnorderedElementsAre("tel:8085550000", "web:gone.example"));
  Lead blockedOnly;
  blockedOnly.website = "https://www.gone.example/x";
  EXPECT_TRUE(t.isKnown(blockedOnly));
}

// A long list is indexed while the file is read, in batches on a thread of
// its own: the result must be a reindex's, whether the list had the room made
// for it up front (leads of a kilobyte or more, as the program writes them)
// or outgrew it (short leads) and the indexing stopped part way.
TEST_F(KeyIndexTest, OpeningALongListIndexesItInDocumentOrder) {
  for (const size_t notesBytes : {size_t{0}, size_t{1200}}) {
    SCOPED_TRACE(notesBytes ? "long leads" : "short leads");
    DataFile d;
    d.version = 1;
    std::vector<Lead>& leads = d.leads.emplace();
    for (int i = 0; i < 3000; ++i) {
      Lead l;
      l.id = "id" + std::to_string(i);
      l.name = "Shop " + std::to_string(i);
      l.address = std::to_string(i) + " Main St, Austin, TX 78701";
      l.osmId = "node/" + std::to_string(i);
      // Every seventh lead shares its phone with the one 500 before: the later one holds it.
      l.phone = "512-555-" + std::to_string(1000 + (i % 7 == 0 && i >= 500 ? i - 500 : i));
      l.notes = std::string(notesBytes, 'n');
      leads.push_back(std::move(l));
    }
    leads[2500].id = leads[10].id;  // an id given twice names its first lead
    leads[2500].name = "Second of its id";
    std::string bytes;
    JsonWriter w(bytes, true);
    writeJSONValue(w, d);
    std::filesystem::create_directories(dataDir);
    writeBytes(dataDir + "/leads.json", bytes);

    std::map<std::string, std::string> model;
    for (const Lead& l : leads) {
      for (const std::string& k : DedupeKeys(l)) model[k] = l.id;
    }
    auto st = open();
    EXPECT_EQ(st->GetLead(leads[10].id)->name, "Shop 10");
    EXPECT_EQ(st->GetLead("id2999")->name, "Shop 2999");
    StoreTesting t(*st);
    ASSERT_EQ(t.keys().size(), model.size());
    for (const auto& [key, id] : model) ASSERT_EQ(t.keys().at(key), id) << key;
    EXPECT_EQ(t.keys().at("tel:5125551004"), "id504");
  }
}

}  // namespace
}  // namespace pemberlox
