/*
 * Runs copyOldLeads with its default file access on real folders under the system's temporary
 * directory. Each test lays out the two sibling folders, makes the call, then checks both the
 * returned path and what is on disk.
 */
#include "app/migrate.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace pemberlox {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void put(const fs::path& p, const std::string& s) {
  fs::create_directories(p.parent_path());
  // The temporary stream closes at the end of the statement, so the bytes are on file before
  // copyOldLeads reads them.
  std::ofstream(p, std::ios::binary) << s;
}

class CopyOldLeads : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id plus test name keeps parallel runs apart.
    root = fs::temp_directory_path() /
           ("migrate-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "Pemberlox");
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
};

TEST_F(CopyOldLeads, CopiesByteForByteWhenNoLeadFile) {
  // The newline and the lone 0xff, which is not valid UTF-8, would expose a copy that parsed or
  // re-encoded the text.
  const std::string bytes = "{\"version\":1,\n\"leads\":[]}\xff";
  put(root / "Tovashine/leads.json", bytes);
  EXPECT_EQ(copyOldLeads((root / "Pemberlox").string()), (root / "Tovashine/leads.json").string());
  EXPECT_EQ(slurp(root / "Pemberlox/leads.json"), bytes);
  EXPECT_EQ(fs::status(root / "Pemberlox/leads.json").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  // A trailing slash names the same folder.
  fs::remove(root / "Pemberlox/leads.json");
  // Needs the removal above: an existing target makes the call return "".
  EXPECT_FALSE(copyOldLeads((root / "Pemberlox").string() + "/").empty());
}

TEST_F(CopyOldLeads, LeavesAnExistingLeadFileAlone) {
  put(root / "Tovashine/leads.json", "old");
  put(root / "Pemberlox/leads.json", "new");
  EXPECT_EQ(copyOldLeads((root / "Pemberlox").string()), "");
  EXPECT_EQ(slurp(root / "Pemberlox/leads.json"), "new");
}

TEST_F(CopyOldLeads, NothingToCopyIsSilent) {
  EXPECT_EQ(copyOldLeads((root / "Pemberlox").string()), "");
  EXPECT_FALSE(fs::exists(root / "Pemberlox/leads.json"));
}

}  // namespace
}  // namespace pemberlox
