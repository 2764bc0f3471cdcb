/*
 * Saves a document of more than three million bytes, large enough to go out in pieces, and
 * compares the file with the same records encoded in one go. A document of that size then meets
 * two failures, one in the file layer and one in the encoder, and the earlier file has to survive
 * both. StoreTesting reaches the records directly, so that one can be changed or spoilt between
 * two saves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

#include "base/files_testing.h"
#include "base/json_writer.h"
#include "store/records_json.h"
#include "store/store.h"
#include "store/store_testing.h"
#include "store/temp_dir_testing.h"

namespace pemberlox {
namespace {

namespace fs = std::filesystem;

// Enough leads for a save to go out in several pieces.
void fillLeads(Store& store, int n) {
  StoreTesting t(store);
  for (int i = 0; i < n; ++i) {
    Lead l;
    l.name = "Lead " + std::to_string(i);
    // Each lead needs a phone of its own, or the store would refuse it as known. The 600 bytes of
    // notes alone bring 6000 leads to 3,600,000 bytes, above the 3,000,000 both tests ask for.
    l.phone = "+1 808 555 " + std::to_string(100000 + i);
    l.notes = std::string(600, 'n');
    ASSERT_TRUE(t.add(l));
  }
}

TEST(StoreSaveTest, ASaveInPiecesWritesTheBytesOfOneWholeEncoding) {
  TempDir tmp;
  auto st = OpenStore(tmp / "data", StoreEnv{&realFiles(), tmp / "secret.key"});
  ASSERT_TRUE(st);
  Store& store = **st;
  fillLeads(store, 6000);
  ASSERT_TRUE(store.Save());
  std::string whole;
  {
    StoreTesting t(store);
    JsonWriter w(whole, /*indent=*/true);
    // No SerpApi key is set, so the file holds none either.
    writeDataFile(w, t.data(), "");
  }
  ASSERT_GT(whole.size(), 3'000'000u);
  EXPECT_EQ(readBytes(store.path()), whole);
}

TEST(StoreSaveTest, AFailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile) {
  struct Case {
    const char* name;
    std::function<void(FaultyFiles&, Store&)> breakIt;
    const char* error;
  };
  // The first fault lets 2,500,000 bytes through, so it strikes partway. The second strikes at the
  // last lead, when the others have already been encoded.
  const Case cases[] = {
      {"disk full after the first pieces",
       [](FaultyFiles& f, Store&) { f.failWritesAfter(2'500'000); }, "no space left on device"},
      {"a number that cannot be written",
       [](FaultyFiles&, Store& s) {
         StoreTesting t(s);
         t.data().leads->back().rating = std::numeric_limits<double>::quiet_NaN();
       },
       "json: unsupported value: NaN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const std::string dir = tmp / "data";
    FaultyFiles faulty;
    auto st = OpenStore(dir, StoreEnv{&faulty, tmp / "secret.key"});
    ASSERT_TRUE(st);
    Store& store = **st;
    fillLeads(store, 6000);
    ASSERT_TRUE(store.Save());
    const std::optional<std::string> before = readBytes(store.path());
    ASSERT_TRUE(before);
    ASSERT_GT(before->size(), 3'000'000u);

    {
      // Without a change in memory, the old and new bytes would be alike and the comparison with
      // `before` would prove nothing.
      StoreTesting t(store);
      t.data().leads->front().notes = "changed";
    }
    c.breakIt(faulty, store);
    Status saved = store.Save();
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().text().find(c.error), std::string::npos) << saved.error().text();
    EXPECT_EQ(readBytes(store.path()), before);
    EXPECT_FALSE(fs::exists(store.path() + ".tmp"));

    // Once the fault is gone, the next save writes every change.
    faulty.heal();
    {
      // Healing mends the file layer; the NaN has to be replaced in the record itself.
      StoreTesting t(store);
      t.data().leads->back().rating = 4;
    }
    ASSERT_TRUE(store.Save());
    const std::optional<std::string> after = readBytes(store.path());
    ASSERT_TRUE(after);
    EXPECT_NE(after->find("\"notes\": \"changed\""), std::string::npos);
    EXPECT_FALSE(fs::exists(store.path() + ".tmp"));
  }
}

}  // namespace
}  // namespace pemberlox
