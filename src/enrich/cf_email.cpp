#include "enrich/cf_email.h"

#include "base/utf8.h"

namespace pemberlox {
namespace {}  // namespace

std::string decodeCFEmail(std::string_view hex) {
  if (hex.size() % 2 != 0 || hex.size() < 4) return {};
  std::string out;
  out.reserve(hex.size() / 2 - 1);
  int key = -1;
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = hexDigitValue(hex[i]), lo = hexDigitValue(hex[i + 1]);
    if (hi < 0 || lo < 0) return {};
    int byte = hi * 16 + lo;
    if (key < 0) {
      key = byte;
    } else {
      out += static_cast<char>(byte ^ key);
    }
  }
  // The result goes on as text: bytes that are not UTF-8 are no address.
  if (!isValidUtf8(out)) return {};
  return out;
}

}  // namespace pemberlox
