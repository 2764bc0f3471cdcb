// Test helper: a store of a test's own in a folder it owns, with the key that
// protects the SerpApi key kept beside the data. For tests only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "store/store.h"

namespace pemberlox {

// Opens (or starts) the store in `dataDir`; on failure the test fails and the
// result is null.
inline std::unique_ptr<Store> openTestStore(const std::string& dataDir,
                                            const std::string& secretKeyPath) {
  auto st = OpenStore(dataDir, StoreEnv{&realFiles(), secretKeyPath});
  EXPECT_TRUE(st) << st.error().text();
  return st ? std::move(*st) : nullptr;
}

}  // namespace pemberlox
