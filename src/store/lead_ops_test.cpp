// The store's lead operations: what each changes, what it leaves alone, and
// when it writes the file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "base/files_testing.h"
#include "base/json_writer.h"
#include "store/records_json.h"
#include "store/store.h"
#include "store/store_testing.h"
#include "store/temp_dir_testing.h"

namespace pemberlox {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Pair;

// The text must be a valid time: the parsed result is dereferenced without a check.
Timestamp at(const char* text) {
  return *Timestamp::parse(text);
}

// Leaves the status empty, so that addLocked fills in "New", but sets foundAt, which addLocked
// replaces with the present time only when it is zero. The order of the leads is therefore the
// test's to choose.
Lead lead(std::string id, std::string name, const char* foundAt) {
  Lead l;
  l.id = std::move(id);
  l.name = std::move(name);
  l.osmId = "node/" + l.id;  // a key of its own, so that every such lead is new
  l.foundAt = at(foundAt);
  return l;
}

std::vector<std::string> idsOf(const std::vector<Lead>& leads) {
  std::vector<std::string> ids;
  for (const Lead& l : leads) ids.push_back(l.id);
  return ids;
}

// Gives each test a store in a directory of its own. The store is handed a pointer to `files`, so
// `st` is declared last: members are destroyed in reverse order, and the store goes before the
// files and the directory it works on.
class LeadOpsTest : public testing::Test {
 protected:
  TempDir tmp;
  FaultyFiles files;  // counts the writes, and fails them on demand
  std::unique_ptr<Store> st;

  void SetUp() override {
    auto opened = OpenStore(tmp / "data", StoreEnv{&files, tmp / "secret.key"});
    ASSERT_TRUE(opened) << opened.error().text();
    st = std::move(*opened);
  }
  // Takes the lead by value, so that what adding fills in does not reach the caller's lead.
  // addLocked refuses a lead with a key that is known or blocked, which fails here; such a failure
  // ends only this helper, and the test runs on.
  void add(Lead l) {
    StoreTesting t(*st);
    ASSERT_TRUE(t.add(l));
  }
  // Uses EXPECT because ASSERT cannot stand in a function that returns a value. For a missing id
  // the test goes on with an empty Lead.
  Lead stored(const std::string& id) {
    auto l = st->GetLead(id);
    EXPECT_TRUE(l) << id;
    return l.value_or(Lead{});
  }
  // Gives an empty text when the file cannot be read, so a search for a piece of it then fails as
  // a plain mismatch.
  std::string fileText() { return readBytes(tmp / "data/leads.json").value_or(""); }
  // The list as writeLeads writes it, expected to be the bytes of writing
  // Leads() one by one.
  std::string expectWrittenAsCopied() {
    // Both texts are written without indenting, so they can be compared byte by byte. The expected
    // one is made from copies on this thread alone, which leaves the parallel writing as the thing
    // under test.
    std::string want;
    JsonWriter one(want, /*indent=*/false);
    one.beginArray();
    for (const Lead& l : st->Leads()) writeJSONValue(one, l);
    one.endArray();
    std::string got;
    JsonWriter w(got, /*indent=*/false);
    // writeLeads returns an error only when there is one, so false means it succeeded.
    EXPECT_FALSE(st->writeLeads(w));
    EXPECT_EQ(got, want);
    return got;
  }
};

// Times are compared as instants: 01:00 at +01:00 is 00:00Z, so b, d and e tie, and their places
// in the list (1, 3 and 4) decide between them.
TEST_F(LeadOpsTest, LeadsAreNewestFirstWithTiesInTheOrderAdded) {
  add(lead("a", "A", "2024-01-01T00:00:00Z"));
  add(lead("b", "B", "2024-03-01T00:00:00Z"));
  add(lead("c", "C", "2024-02-01T00:00:00Z"));
  add(lead("d", "D", "2024-03-01T00:00:00Z"));       // found at the same moment as b
  add(lead("e", "E", "2024-03-01T01:00:00+01:00"));  // the same instant again
  EXPECT_THAT(idsOf(st->Leads()), ElementsAre("b", "d", "e", "c", "a"));
}

// The store sorts with std::sort, which promises nothing about equal elements. The order of ties
// rests on the position that the comparison looks at last.
TEST_F(LeadOpsTest, ManyTiesKeepTheOrderAdded) {
  // Enough leads that a sort which is not stable shows it.
  std::vector<std::string> later, earlier;
  for (int i = 0; i < 100; ++i) {
    const std::string id = "t" + std::to_string(i);
    // True for every third i: 34 leads get the June time and 66 the May time, mixed together as
    // they are added.
    const bool late = (i * 7) % 3 == 0;
    add(lead(id, id, late ? "2024-06-01T00:00:00Z" : "2024-05-01T00:00:00Z"));
    (late ? later : earlier).push_back(id);
  }
  // The expected order is the whole June group, then the whole May group, each as it was added.
  later.insert(later.end(), earlier.begin(), earlier.end());
  EXPECT_EQ(idsOf(st->Leads()), later);
}

// The lead list as the API sends it is a long list's leads, newest first,
// written two at a time: the same bytes as writing Leads() one by one.
TEST_F(LeadOpsTest, WrittenListIsTheLeadsNewestFirst) {
  // The second repeats every 50 leads and the fraction every 4, so the full time repeats every
  // 100: 1500 leads share 100 instants, 15 to each. Leads 0 and 50 fall in the same second half a
  // second apart, while 0 and 100 tie exactly.
  for (int i = 0; i < 1500; ++i) {
    const std::string id = "w" + std::to_string(i);
    Lead l = lead(id, "Name " + id, "2024-05-01T00:00:00Z");
    // Ties within a second, and nanoseconds that order leads of the same second.
    l.foundAt = Timestamp::fromUnix(1714521600 + (i * 37) % 50, (i % 4) * 250'000'000, 0);
    l.notes = i % 5 == 0 ? "called <b>twice</b>" : "";
    add(std::move(l));
  }
  expectWrittenAsCopied();
}

// The order is worked out once and kept between calls: each change to the
// list since shows in the next answer, written or copied.
TEST_F(LeadOpsTest, OrderFollowsAddsRemovalsAndImports) {
  add(lead("a", "A", "2024-01-01T00:00:00Z"));
  add(lead("b", "B", "2024-03-01T00:00:00Z"));
  add(lead("c", "C", "2024-02-01T00:00:00Z"));
  // This first call makes the store work out and keep its order. Without it the next add would
  // have no kept order to throw away, and the check after it would prove less.
  EXPECT_THAT(idsOf(st->Leads()), ElementsAre("b", "c", "a"));
  add(lead("d", "D", "2024-04-01T00:00:00Z"));
  EXPECT_THAT(idsOf(st->Leads()), ElementsAre("d", "b", "c", "a"));
  ASSERT_TRUE(st->Remove("b"));
  EXPECT_THAT(idsOf(st->Leads()), ElementsAre("d", "c", "a"));
  // Mid-February falls between d and c, so the imported lead has to appear inside the list and not
  // at an end of it.
  const ImportResult imported = st->Import({lead("e", "E", "2024-02-15T00:00:00Z")});
  EXPECT_EQ(imported.added, 1);
  LeadPatch patch;
  patch.notes = "called";
  // Update leaves the kept order standing, which is right because it changes updatedAt and never
  // foundAt, the time sorted by. The new note must show all the same, since the order holds
  // positions and not copies.
  ASSERT_TRUE(st->Update("c", patch));
  EXPECT_THAT(idsOf(st->Leads()), ElementsAre("d", "e", "c", "a"));
  EXPECT_THAT(expectWrittenAsCopied(), HasSubstr(R"("notes":"called")"));
}

// Changes a list, a map and a text in the copy, the kinds of field that hold storage of their own,
// and then reads the lead afresh.
TEST_F(LeadOpsTest, CopiesAreTheCallersOwn) {
  Lead l = lead("a", "A", "2024-01-01T00:00:00Z");
  l.emails = {"a@example.com"};
  add(l);
  std::vector<Lead> copies = st->Leads();
  copies[0].emails.emplace_back("b@example.com");
  copies[0].socials["facebook"] = "https://facebook.com/a";
  copies[0].notes = "changed";
  Lead again = stored("a");
  EXPECT_THAT(again.emails, ElementsAre("a@example.com"));
  EXPECT_TRUE(again.socials.empty());
  EXPECT_EQ(again.notes, "");
  EXPECT_FALSE(st->GetLead("nope"));
}

// A status must match exactly, capitals and spaces included. An empty one counts as sent and is
// refused too, not taken as "leave it alone". Update checks the status before it sets the first
// field, so the valid note and name beside it are dropped as well.
TEST_F(LeadOpsTest, UnknownStatusChangesNothing) {
  add(lead("a", "A", "2024-01-01T00:00:00Z"));
  const Lead before = stored("a");
  // Counted after the add, so that only writes made by Update could change the number.
  const int writes = files.writes();
  for (const char* status : {"new", "New ", "Done", ""}) {
    SCOPED_TRACE(status);
    LeadPatch p;
    p.status = status;
    p.notes = "call back";
    p.contactName = "Joe";
    auto r = st->Update("a", p);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "unknown status");
  }
  const Lead after = stored("a");
  EXPECT_EQ(after.status, "New");
  EXPECT_EQ(after.notes, "");
  EXPECT_EQ(after.contactName, "");
  EXPECT_EQ(after.updatedAt, before.updatedAt);
  EXPECT_EQ(files.writes(), writes);
}

// Notes keep their outer spaces and line break, unlike contact names and titles, which Update
// trims.
TEST_F(LeadOpsTest, UpdateSetsStatusAndNotesAsSentAndSaves) {
  add(lead("a", "A", "2024-01-01T00:00:00Z"));
  const Lead before = stored("a");
  LeadPatch p;
  p.status = "Demo booked";
  p.notes = "  call back <Tuesday>\n";
  auto r = st->Update("a", p);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->status, "Demo booked");
  EXPECT_EQ(r->notes, "  call back <Tuesday>\n");
  EXPECT_GT(r->updatedAt, before.updatedAt);
  EXPECT_EQ(stored("a").notes, r->notes);
  // The file has a space after the colon; the list from writeLeads has none.
  EXPECT_THAT(fileText(), HasSubstr(R"("status": "Demo booked")"));
}

// With neither a name nor a title in the patch, the contact is not marked as the user's:
// contactSource stays empty, and later enrichment may still fill it in.
TEST_F(LeadOpsTest, EmptyPatchOnlyRefreshesUpdatedAtAndSaves) {
  add(lead("a", "A", "2024-01-01T00:00:00Z"));
  const Lead before = stored("a");
  const int writes = files.writes();
  auto r = st->Update("a", LeadPatch{});
  ASSERT_TRUE(r);
  EXPECT_GT(r->updatedAt, before.updatedAt);
  EXPECT_EQ(files.writes(), writes + 1);
  Lead expect = before;
  expect.updatedAt = r->updatedAt;
  EXPECT_EQ(r->status, expect.status);
  EXPECT_EQ(r->contactSource, "");
  EXPECT_THAT(fileText(), HasSubstr(r->updatedAt.format()));
}

TEST_F(LeadOpsTest, ContactTypedByTheUser) {
  // A nullopt leaves the field out of the patch, while "" sends it emptied. "title only" thus
  // keeps the found name beside the new title, and "blank name" trims to nothing, which clears the
  // title sent along with it.
  struct Case {
    const char* what;
    std::optional<std::string> name, title;
    std::string wantName, wantTitle, wantConfidence;
  } cases[] = {
      {"trimmed name", "  Maria Lopez\u00a0", std::nullopt, "Maria Lopez", "Found Title", "high"},
      {"both", " Kai ", " Owner ", "Kai", "Owner", "high"},
      {"title only", std::nullopt, "President", "Found Name", "President", "high"},
      {"empty name empties the title", "", std::nullopt, "", "", ""},
      {"blank name", " \t", "Owner", "", "", ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a lead of its own: once a contact is marked manual, the enrichment that sets
    // up the next case would no longer take.
    const std::string id = "lead" + std::to_string(n++);
    add(lead(id, "Shop " + id, "2024-01-01T00:00:00Z"));
    st->SetEnrichment(id, {}, {}, Person{"Found Name", "Found Title", "https://x.example/about"});
    ASSERT_EQ(stored(id).contactSource, "https://x.example/about");
    LeadPatch p;
    p.contactName = c.name;
    p.contactTitle = c.title;
    auto r = st->Update(id, p);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->contactName, c.wantName);
    EXPECT_EQ(r->contactTitle, c.wantTitle);
    EXPECT_EQ(r->contactSource, "manual");
    EXPECT_EQ(r->contactConfidence, c.wantConfidence);
    // A later visit to the site finds someone else: the user's contact stays.
    st->SetEnrichment(id, {}, {}, Person{"Other Person", "CEO", "https://x.example/team"});
    // For the last two cases wantName is empty, so this also shows that a contact the user took
    // out is not brought back.
    Lead after = stored(id);
    EXPECT_EQ(after.contactName, c.wantName);
    EXPECT_EQ(after.contactSource, "manual");
    EXPECT_TRUE(after.enriched);
  }
}

// Ids are compared whole: other capitals, a trailing space or a path in front make a different id.
// Update and Remove fail with different error kinds but the same text, and the text is what is
// checked.
TEST_F(LeadOpsTest, UnknownLeadIsNotFound) {
  add(lead("a", "A", "2024-01-01T00:00:00Z"));
  for (const char* id : {"b", "", "A", "a ", "../a"}) {
    auto r = st->Update(id, LeadPatch{});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "lead not found");
    auto s = st->Remove(id);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().text(), "lead not found");
  }
}

TEST_F(LeadOpsTest, FailedSaveIsReportedAndTheChangeKeptForTheNextSave) {
  add(lead("a", "A", "2024-01-01T00:00:00Z"));
  add(lead("b", "B", "2024-01-02T00:00:00Z"));
  // Adding does not write the file, so this save provides the good contents that the failed saves
  // below must leave untouched.
  ASSERT_TRUE(st->Save());
  const std::string before = fileText();
  // The new contents take their place by a rename. When that fails, the old file stays as it was,
  // while the change already made in memory is not undone.
  files.failRenames(EACCES);
  LeadPatch p;
  p.notes = "kept";
  auto r = st->Update("a", p);
  ASSERT_FALSE(r);
  EXPECT_THAT(r.error().text(), HasSubstr("rename"));
  auto s = st->Remove("b");
  ASSERT_FALSE(s);
  EXPECT_THAT(s.error().text(), HasSubstr("rename"));
  EXPECT_EQ(fileText(), before);
  EXPECT_EQ(stored("a").notes, "kept");
  EXPECT_FALSE(st->GetLead("b"));
  files.heal();
  ASSERT_TRUE(st->Save());
  EXPECT_THAT(fileText(), HasSubstr(R"("notes": "kept")"));
  // The quoted text with its "osm:" prefix is the blocked key of the removed lead; a lead's own
  // osmId is written without the prefix. One later save thus carries both failed changes.
  EXPECT_THAT(fileText(), HasSubstr(R"("osm:node/b")"));
}

TEST_F(LeadOpsTest, RemoveBlocksEachKeyOnceAndKeepsTheOthersInOrder) {
  Lead a = lead("a", "Alpha Roofing", "2024-01-01T00:00:00Z");
  a.phone = "808-555-0101";
  Lead b = lead("b", "Beta Roofing", "2024-01-02T00:00:00Z");
  b.phone = "808-555-0102";
  b.website = "beta.example";
  Lead c = lead("c", "Gamma", "2024-01-03T00:00:00Z");
  add(a);
  add(b);
  add(c);
  ASSERT_TRUE(st->Remove("a"));
  // A lead whose phone is already blocked: only its new keys are appended.
  Lead d = lead("d", "Delta", "2024-01-04T00:00:00Z");
  d.phone = "808-555-0102";
  {
    StoreTesting t(*st);
    t.data().leads->push_back(d);  // as an import of an older file might have it
    t.reindex();
  }
  // Blocks the osm, tel and web keys of b. Removing d next finds its phone among the blocked keys
  // and appends only "osm:node/d".
  ASSERT_TRUE(st->Remove("b"));
  ASSERT_TRUE(st->Remove("d"));
  StoreTesting t(*st);
  const DataFile& doc = t.data();
  // Keys stand in the order of the removals and, within one lead, in the order DedupeKeys gives
  // them.
  EXPECT_THAT(*doc.blocked, ElementsAre("osm:node/a", "tel:8085550101", "osm:node/b",
                                        "tel:8085550102", "web:beta.example", "osm:node/d"));
  ASSERT_EQ(doc.leads->size(), 1u);
  EXPECT_EQ(doc.leads->at(0).id, "c");
  EXPECT_FALSE(t.keys().contains("tel:8085550102"));
  EXPECT_TRUE(t.blocked().contains("web:beta.example"));
  EXPECT_EQ(t.keys().at("osm:node/c"), "c");
}

// The places are a0 b1 c2 d3 e4 and the second c at 5. Removing b shifts c to 1, d to 2 and e to
// 3; the second c, now at 4, finds its id held at 1 and leaves that alone. Removing c then frees
// the id, and the second c takes it at place 3.
TEST_F(LeadOpsTest, LookupsFindTheFirstLeadOfAnIdAfterRemovalsBeforeAndBetween) {
  for (const char* id : {"a", "b", "c", "d", "e"}) add(lead(id, id, "2024-01-01T00:00:00Z"));
  {
    // An older file may hold two leads of one id; the first is the one meant.
    StoreTesting t(*st);
    Lead second = lead("c", "second c", "2024-01-01T00:00:00Z");
    second.osmId = "node/c2";
    t.data().leads->push_back(second);
    // The lead was put straight into the document, past the indexes, which must be rebuilt before
    // lookups can count on it.
    t.reindex();
  }
  // getLeads answers in the order of the ids asked for, not of the list, and skips unknown ones,
  // so "x" never yields a name.
  auto names = [&](std::vector<std::string> ids) {
    std::vector<std::string> out;
    for (const Lead& l : st->getLeads(ids)) out.push_back(l.name);
    return out;
  };
  const std::vector<std::string> all = {"a", "b", "c", "d", "e", "x"};
  EXPECT_THAT(names(all), ElementsAre("a", "b", "c", "d", "e"));

  ASSERT_TRUE(st->Remove("b"));  // every later lead moves up a place
  EXPECT_THAT(names(all), ElementsAre("a", "c", "d", "e"));
  ASSERT_TRUE(st->Remove("c"));  // the second lead of the id comes forward
  EXPECT_THAT(names(all), ElementsAre("a", "second c", "d", "e"));
  ASSERT_TRUE(st->Remove("a"));
  EXPECT_THAT(names({"e", "d", "c", "a"}), ElementsAre("e", "d", "second c"));
  LeadPatch patch;
  patch.notes = "still e";
  Result<Lead> changed = st->Update("e", patch);
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->name, "e");
  EXPECT_EQ(stored("e").notes, "still e");
  ASSERT_TRUE(st->Remove("c"));
  ASSERT_TRUE(st->Remove("e"));
  EXPECT_THAT(names(all), ElementsAre("d"));
  // Both leads of this id are gone by now, so there is none left to come forward.
  EXPECT_FALSE(st->Remove("c"));
}

TEST_F(LeadOpsTest, EnrichmentAddsOnlyWhatIsNewAndDoesNotSave) {
  Lead l = lead("a", "A", "2024-01-01T00:00:00Z");
  l.emails = {"info@a.example"};
  l.socials = {{"facebook", "https://facebook.com/a-old"}};
  add(l);
  const Lead before = stored("a");
  const int writes = files.writes();
  // Addresses are compared exactly, so "Info@" is new beside "info@", and the repeated "sales@"
  // goes in once. A network already present keeps its old link.
  st->SetEnrichment(
      "a", {"sales@a.example", "info@a.example", "Info@a.example", "sales@a.example"},
      {{"facebook", "https://facebook.com/a-new"}, {"instagram", "https://instagram.com/a"}},
      Person{"Kai Kahale", "", "https://a.example/about"});
  st->SetEnrichment("gone", {"x@y.example"}, {}, std::nullopt);  // deleted meanwhile
  const Lead after = stored("a");
  EXPECT_TRUE(after.enriched);
  EXPECT_THAT(after.emails, ElementsAre("info@a.example", "sales@a.example", "Info@a.example"));
  EXPECT_THAT(after.socials, ElementsAre(Pair("facebook", "https://facebook.com/a-old"),
                                         Pair("instagram", "https://instagram.com/a")));
  EXPECT_EQ(after.contactName, "Kai Kahale");
  EXPECT_EQ(after.contactSource, "https://a.example/about");
  EXPECT_EQ(after.contactConfidence, "low");
  // Enrichment does not count as an update of the lead, so the time stays.
  EXPECT_EQ(after.updatedAt, before.updatedAt);
  EXPECT_EQ(files.writes(), writes);

  // Without a person the contact stays as it was.
  st->SetEnrichment("a", {}, {}, std::nullopt);
  EXPECT_EQ(stored("a").contactName, "Kai Kahale");
}

TEST_F(LeadOpsTest, MarkContactedCountsEachNewLeadOnceWithOneTimeStamp) {
  add(lead("a", "A", "2024-01-01T00:00:00Z"));
  add(lead("b", "BB", "2024-01-01T00:00:00Z"));
  Lead c = lead("c", "CCC", "2024-01-01T00:00:00Z");
  c.status = "Replied";
  add(c);
  const Timestamp cBefore = stored("c").updatedAt;
  const int writes = files.writes();
  // The second "a" finds the lead already contacted, c is past "New" and "missing" has no lead,
  // which leaves a and b: 2.
  auto n = st->MarkContacted(std::vector<std::string>{"a", "a", "c", "missing", "b"});
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 2);
  EXPECT_EQ(files.writes(), writes + 1);
  EXPECT_EQ(stored("a").status, "Contacted");
  EXPECT_EQ(stored("b").status, "Contacted");
  // The time is taken once, before the loop, so the two are equal and not merely close.
  EXPECT_EQ(stored("a").updatedAt, stored("b").updatedAt);
  EXPECT_EQ(stored("c").status, "Replied");
  EXPECT_EQ(stored("c").updatedAt, cBefore);

  n = st->MarkContacted(std::vector<std::string>{"a", "b", "c"});
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 0);
  EXPECT_EQ(files.writes(), writes + 1);  // nothing changed, nothing written

  add(lead("d", "DDDD", "2024-01-01T00:00:00Z"));
  files.failWritesAfter(0);
  n = st->MarkContacted(std::vector<std::string>{"d"});
  ASSERT_FALSE(n);
  // The status is set before the save is tried, and a failed save does not take it back.
  EXPECT_EQ(stored("d").status, "Contacted");
}

// The expected order b, c, a is neither that of the keys nor that of adding, so only sorting by
// lastRun gives it.
TEST_F(LeadOpsTest, SearchesLatestRunFirstWithoutPendingLeads) {
  {
    StoreTesting t(*st);
    auto& searches = t.data().searches;
    for (auto [key, last] : {std::pair{"google:a", "2024-01-01T00:00:00Z"},
                             std::pair{"google:b", "2024-03-01T00:00:00Z"},
                             std::pair{"osm:c", "2024-02-01T00:00:00Z"}}) {
      SearchRecord r;
      r.key = key;
      r.query = key;
      r.lastRun = at(last);
      r.pending = {lead("p", "P", "2024-01-01T00:00:00Z")};
      searches[key] = r;
    }
  }
  std::vector<SearchRecord> got = st->Searches();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].key, "google:b");
  EXPECT_EQ(got[1].key, "osm:c");
  EXPECT_EQ(got[2].key, "google:a");
  for (const SearchRecord& r : got) EXPECT_TRUE(r.pending.empty());
  StoreTesting t(*st);
  // Pending leads are left out of the copies only; the stored record must still hold its own.
  EXPECT_EQ(t.data().searches.at("google:a").pending.size(), 1u);
}

TEST_F(LeadOpsTest, SettingsAreCopiedAndChangedUnderTheLock) {
  Settings s = st->Settings();
  ASSERT_EQ(s.templates.size(), 3u);
  // Empties the copy alone; the next call must still answer with all three templates.
  s.templates.clear();
  EXPECT_EQ(st->Settings().templates.size(), 3u);
  const int writes = files.writes();
  // The function is handed the stored settings themselves, under the store lock, and the save
  // follows before the lock is let go.
  ASSERT_TRUE(st->SetSettings([](Settings& stored) { stored.defaultCount = 40; }));
  EXPECT_EQ(st->Settings().defaultCount, 40);
  EXPECT_EQ(files.writes(), writes + 1);
  EXPECT_THAT(fileText(), HasSubstr(R"("defaultCount": 40)"));
}

TEST_F(LeadOpsTest, OperationsFromManyThreadsTakeTurns) {
  for (int i = 0; i < 50; ++i)
    add(lead("id" + std::to_string(i), "N" + std::to_string(i) + "x", "2024-01-01T00:00:00Z"));
  std::vector<std::thread> threads;
  // Thread t takes leads t, t+4, t+8 and so on, so no two threads change the same lead and the end
  // result is certain whatever the timing. They still share the list, the lock and the file.
  for (int t = 0; t < 4; ++t) {
    // `t` is captured by value, since the loop changes it while the threads run.
    threads.emplace_back([&, t] {
      for (int i = t; i < 50; i += 4) {
        const std::string id = "id" + std::to_string(i);
        st->SetEnrichment(id, {"e" + std::to_string(i) + "@x.example"}, {}, std::nullopt);
        LeadPatch p;
        p.notes = "n" + std::to_string(i);
        EXPECT_TRUE(st->Update(id, p));
        (void)st->Leads();
      }
    });
  }
  // All threads must have ended before the leads are checked, and before the store they refer to
  // goes away.
  for (auto& th : threads) th.join();
  for (int i = 0; i < 50; ++i) {
    Lead l = stored("id" + std::to_string(i));
    EXPECT_EQ(l.notes, "n" + std::to_string(i));
    EXPECT_EQ(l.emails.size(), 1u);
  }
}

}  // namespace
}  // namespace pemberlox
