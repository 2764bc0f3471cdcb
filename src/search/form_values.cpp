/*
 * Converts between a sorted map of parameters and form-encoded text. Encoding escapes keys and
 * values alike and joins the pairs with "&"; parsing splits on "&" and "=" first and decodes
 * afterwards, so escaped separators stay part of the data. The parser works through the whole
 * input even after a bad pair and remembers the first error.
 */
#include "search/form_values.h"

#include <optional>

#include "base/url.h"

namespace pemberlox {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

}  // namespace

std::string queryEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  // The byte must be unsigned: 0xC3 then gives the digits C and 3, where a negative char would
  // index outside the table.
  for (unsigned char c : s) {
    if (unreserved(c)) {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHexDigits[c >> 4]);
      out.push_back(kHexDigits[c & 0xF]);
    }
  }
  return out;
}

std::string encodeForm(const FormValues& values) {
  std::string out;
  for (const auto& [key, list] : values) {
    const std::string k = queryEscape(key);
    for (const auto& v : list) {
      // Each pair writes at least "=", so a non-empty `out` means that a pair came before.
      if (!out.empty()) out.push_back('&');
      out += k;
      out.push_back('=');
      out += queryEscape(v);
    }
  }
  return out;
}

Status parseQueryInto(std::string_view query, FormValues& out) {
  std::optional<Error> first;
  while (!query.empty()) {
    std::string_view piece = query;
    if (size_t amp = query.find('&'); amp != std::string_view::npos) {
      piece = query.substr(0, amp);
      query.remove_prefix(amp + 1);
    } else {
      query = {};
    }
    // This looks at the raw text, so an escaped "%3B" passes and decodes to a semicolon.
    if (piece.find(';') != std::string_view::npos) {
      if (!first) first = Error("invalid semicolon separator in query");
      continue;
    }
    if (piece.empty()) continue;
    std::string_view rawKey = piece, rawValue;
    if (size_t eq = piece.find('='); eq != std::string_view::npos) {
      rawKey = piece.substr(0, eq);
      rawValue = piece.substr(eq + 1);
    }
    auto key = percentDecode(rawKey, PlusSign::kBlank);
    // When the key is bad its error is carried over into `value`, so the one test below covers
    // both halves.
    auto value = key ? percentDecode(rawValue, PlusSign::kBlank) : key;
    if (!value) {
      if (!first) first = value.error();
      continue;
    }
    out[std::move(*key)].push_back(std::move(*value));
  }
  if (first) return fail(std::move(*first));
  return {};
}

Result<FormValues> parseQuery(std::string_view query) {
  FormValues out;
  if (auto s = parseQueryInto(query, out); !s) return fail(s.error());
  return out;
}

}  // namespace pemberlox
