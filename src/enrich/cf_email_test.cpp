#include "enrich/cf_email.h"

#include <gtest/gtest.h>

#include <string>

namespace pemberlox {
namespace {

std::string encode(unsigned char key, const std::string& text) {
  const char* digits = "0123456789abcdef";
  std::string hex{digits[key >> 4], digits[key & 15]};
  for (unsigned char c : text) {
    unsigned char b = c ^ key;
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

TEST(CfEmailTest, Decodes) {
  // 0x42 is the key; 'h' ^ 0x42 = 0x2a, 'i' ^ 0x42 = 0x2b.
  EXPECT_EQ(decodeCFEmail("422a2b"), "hi");
  EXPECT_EQ(decodeCFEmail("422A2B"), "hi");
  EXPECT_EQ(decodeCFEmail(encode(0x42, "info@shop.com")), "info@shop.com");
  EXPECT_EQ(decodeCFEmail(encode(0x00, "a@b.co")), "a@b.co");
  EXPECT_EQ(decodeCFEmail(encode(0xff, "x")), "x");
}

TEST(CfEmailTest, RejectsWhatDoesNotDecode) {
  for (const char* bad : {"", "42", "4", "422", "42zz", "zz2a", "42 2a", "422a2"})
    EXPECT_EQ(decodeCFEmail(bad), "") << bad;
  // Bytes that are not text (0xff alone is never UTF-8).
  EXPECT_EQ(decodeCFEmail(encode(0x10, "\xff@b.co")), "");
}

}  // namespace
}  // namespace pemberlox
