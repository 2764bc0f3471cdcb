#include "store/key_table.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace pemberlox {
namespace {

TEST(KeyTableTest, EntersLooksUpReplacesAndErases) {
  KeyTable t;
  EXPECT_TRUE(t.empty());
  EXPECT_FALSE(t.contains("tel:5125550147"));
  EXPECT_THROW((void)t.at("tel:5125550147"), std::out_of_range);
  t.erase("tel:5125550147");  // nothing there: fine

  t.insert_or_assign("tel:5125550147", "aaaaaaaaaaaaaaaa");
  t.insert_or_assign("web:acme.example", "aaaaaaaaaaaaaaaa");
  t.insert_or_assign("", "empty key");
  EXPECT_EQ(t.size(), 3u);
  EXPECT_EQ(t.at("tel:5125550147"), "aaaaaaaaaaaaaaaa");
  EXPECT_EQ(t.at(""), "empty key");

  // A later lead with the same key takes it over.
  t.insert_or_assign("tel:5125550147", "bbbbbbbbbbbbbbbb");
  EXPECT_EQ(t.size(), 3u);
  EXPECT_EQ(t.at("tel:5125550147"), "bbbbbbbbbbbbbbbb");

  t.erase("tel:5125550147");
  EXPECT_FALSE(t.contains("tel:5125550147"));
  EXPECT_EQ(t.at("web:acme.example"), "aaaaaaaaaaaaaaaa");
  EXPECT_EQ(t.size(), 2u);

  t.clear();
  EXPECT_TRUE(t.empty());
  EXPECT_FALSE(t.contains("web:acme.example"));
  t.insert_or_assign("web:acme.example", "c");
  EXPECT_EQ(t.at("web:acme.example"), "c");
}

// Random entries, replacements and removals, with and without room made up
// front, against std::unordered_map: the probe runs that removals close up,
// the moved last entry and the growing table all have to keep every key
// findable. Few distinct keys make long runs and many repeats.
TEST(KeyTableTest, BehavesAsAMapUnderRandomChanges) {
  for (const size_t distinct : {40u, 3'000u, 50'000u}) {
    for (const bool reserved : {false, true}) {
      SCOPED_TRACE("distinct keys " + std::to_string(distinct) + (reserved ? ", reserved" : ""));
      std::mt19937_64 rng(distinct * 2 + reserved);
      KeyTable t;
      if (reserved) t.reserve(distinct);
      std::unordered_map<std::string, std::string> model;
      for (int step = 0; step < 200'000; ++step) {
        const std::string key = "k" + std::to_string(rng() % distinct);
        switch (rng() % 5) {
          case 0:
          case 1: {
            const std::string id = std::to_string(step);
            t.insert_or_assign(key, id);
            model.insert_or_assign(key, id);
            break;
          }
          case 4: {
            // A lead's keys, entered together (the same key may come twice).
            const std::string id = std::to_string(step);
            const std::vector<std::string> keys = {key, "k" + std::to_string(rng() % distinct),
                                                   "k" + std::to_string(rng() % distinct)};
            t.insert_all(keys, id);
            for (const std::string& k : keys) model.insert_or_assign(k, id);
            break;
          }
          case 2:
            t.erase(key);
            model.erase(key);
            break;
          default:
            ASSERT_EQ(t.contains(key), model.contains(key)) << key << " at step " << step;
            if (model.contains(key)) {
              ASSERT_EQ(t.at(key), model.at(key)) << key;
            }
        }
      }
      ASSERT_EQ(t.size(), model.size());
      for (size_t k = 0; k < distinct; ++k) {
        const std::string key = "k" + std::to_string(k);
        ASSERT_EQ(t.contains(key), model.contains(key)) << key;
        if (model.contains(key)) {
          ASSERT_EQ(t.at(key), model.at(key)) << key;
        }
      }
    }
  }
}

}  // namespace
}  // namespace pemberlox
