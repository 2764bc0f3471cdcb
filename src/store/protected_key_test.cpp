#include "store/protected_key.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "store/temp_dir_testing.h"

namespace pemberlox {
namespace {

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

constexpr std::string_view kKey =
    "3f9a1c0b7e2d4f6a8b9c0d1e2f3a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c";

class ProtectedKeyTest : public testing::Test {
 protected:
  TempDir dir;
  std::string secretPath = dir / "keys/Pemberlox/secret.key";
};

TEST_F(ProtectedKeyTest, SealsAndOpensAcrossInstances) {
  std::string stored;
  {
    KeyProtector p(realFiles(), secretPath);
    auto s = p.protect(kKey);
    ASSERT_TRUE(s) << s.error().text();
    stored = *s;
  }
  EXPECT_THAT(stored, StartsWith(kProtectedKeyPrefix));
  EXPECT_THAT(stored, Not(HasSubstr(kKey)));
  // The secret is made on first need, private to the user.
  EXPECT_EQ(readBytes(secretPath).value_or("").size(), 32u);
  EXPECT_EQ(modeOf(secretPath), 0600);
  EXPECT_EQ(modeOf(dir / "keys/Pemberlox"), 0700);

  KeyProtector again(realFiles(), secretPath);
  EXPECT_EQ(again.reveal(stored), kKey);
  // What was just opened is written back as it stood, so unchanged files keep their bytes.
  EXPECT_EQ(again.protect(kKey).value_or(""), stored);
  // A changed key is sealed afresh, with a new nonce each time.
  auto other = again.protect("another-key");
  ASSERT_TRUE(other);
  EXPECT_NE(*other, stored);
  KeyProtector third(realFiles(), secretPath);
  EXPECT_EQ(third.reveal(*other), "another-key");
}

TEST_F(ProtectedKeyTest, EmptyKeyNeedsNoSecret) {
  KeyProtector p(realFiles(), secretPath);
  EXPECT_EQ(p.protect("").value_or("x"), "");
  EXPECT_FALSE(std::filesystem::exists(secretPath));
  EXPECT_EQ(p.reveal(""), "");
}

TEST_F(ProtectedKeyTest, ClearTextIsReadAsTheKey) {
  KeyProtector p(realFiles(), secretPath);
  EXPECT_EQ(p.reveal(kKey), kKey);
  // ... and is not taken as already protected.
  auto s = p.protect(kKey);
  ASSERT_TRUE(s);
  EXPECT_THAT(*s, StartsWith(kProtectedKeyPrefix));
}

TEST_F(ProtectedKeyTest, ValuesThatCannotBeOpenedGiveNoKey) {
  std::string stored;
  {
    KeyProtector p(realFiles(), secretPath);
    stored = p.protect(kKey).value_or("");
    ASSERT_FALSE(stored.empty());
  }
  std::string tampered = stored;
  tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
  const std::string prefix(kProtectedKeyPrefix);
  for (const std::string& bad :
       {tampered, prefix, prefix + "!!!notbase64", prefix + "c2hvcnQ=", stored + "=="}) {
    SCOPED_TRACE(bad);
    KeyProtector p(realFiles(), secretPath);
    EXPECT_EQ(p.reveal(bad), "");
  }

  // Another user's secret.
  KeyProtector elsewhere(realFiles(), dir / "other/secret.key");
  ASSERT_TRUE(elsewhere.protect("x"));
  EXPECT_EQ(elsewhere.reveal(stored), "");

  // The secret file gone.
  std::filesystem::remove(secretPath);
  KeyProtector gone(realFiles(), secretPath);
  EXPECT_EQ(gone.reveal(stored), "");
  EXPECT_FALSE(std::filesystem::exists(secretPath));  // reading never makes one
}

TEST_F(ProtectedKeyTest, DamagedSecretIsReplacedWhenAKeyIsSaved) {
  std::filesystem::create_directories(dir / "keys/Pemberlox");
  writeBytes(secretPath, "too short");
  KeyProtector p(realFiles(), secretPath);
  auto s = p.protect(kKey);
  ASSERT_TRUE(s) << s.error().text();
  EXPECT_EQ(readBytes(secretPath).value_or("").size(), 32u);
  KeyProtector again(realFiles(), secretPath);
  EXPECT_EQ(again.reveal(*s), kKey);
}

TEST_F(ProtectedKeyTest, UnreadableSecretIsAnErrorNotReplaced) {
  // A folder where the file should be cannot be read, and must not be clobbered.
  std::filesystem::create_directories(secretPath);
  KeyProtector p(realFiles(), secretPath);
  auto s = p.protect(kKey);
  ASSERT_FALSE(s);
  EXPECT_THAT(s.error().text(), StartsWith("protect the SerpApi key: "));
  EXPECT_TRUE(std::filesystem::is_directory(secretPath));
}

}  // namespace
}  // namespace pemberlox
