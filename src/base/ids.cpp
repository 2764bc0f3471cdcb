#include "base/ids.h"

#include <sodium.h>

#include <cstdlib>
#include <vector>

namespace pemberlox {
namespace {

std::string randomHex(size_t bytes) {
  // sodium_init is idempotent and thread-safe; without it randombytes may not
  // be ready. It only fails when no random source exists at all.
  if (sodium_init() < 0) std::abort();
  std::vector<unsigned char> buf(bytes);
  randombytes_buf(buf.data(), buf.size());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes * 2);
  for (unsigned char b : buf) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

}  // namespace

std::string newID() {
  return randomHex(8);
}
std::string newToken() {
  return randomHex(16);
}

bool constantTimeEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace pemberlox
