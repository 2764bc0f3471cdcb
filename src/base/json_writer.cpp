#include "base/json_writer.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

#include "base/utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pemberlox {

namespace {

constexpr int kIndentWidth = 2;
// Magnitudes outside [kPlainMin, kPlainMax) are written in exponent form.
constexpr double kPlainMin = 1e-6;
constexpr double kPlainMax = 1e21;
constexpr char kHex[] = "0123456789abcdef";
constexpr std::string_view kReplacement = "\\ufffd";

// 0: copied as is; 1: needs an escape; 2: starts a multi-byte sequence.
constexpr std::array<unsigned char, 256> makeClasses() {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = 1;
  t['"'] = t['\\'] = t['<'] = t['>'] = t['&'] = 1;
  for (int c = 0x80; c < 0x100; ++c) t[c] = 2;
  return t;
}
constexpr std::array<unsigned char, 256> kClass = makeClasses();

#if defined(__SSE2__)
// Bits set for the bytes of `v` that are not copied as is.
[[gnu::always_inline]] inline unsigned unplainMask(__m128i v) {
  // Compared as signed bytes, those from 0x80 up are below 0x20 too: one
  // test finds control characters and the start of multi-byte sequences.
  __m128i hit = _mm_cmplt_epi8(v, _mm_set1_epi8(0x20));
  hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8('"')));
  hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
  hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8('<')));
  hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8('>')));
  hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8('&')));
  return static_cast<unsigned>(_mm_movemask_epi8(hit));
}
#endif

// The first position from `i` on whose byte is not copied as is (class 0),
// or `n`. Most texts of a lead list have nothing to escape, so where the
// processor has SSE2 sixteen bytes are looked at in one go. A shorter rest
// (most keys and many values) is looked at in loads that overlap bytes
// already seen, which never reach past the text.
size_t skipPlain(const unsigned char* p, size_t i, size_t n) {
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    if (const unsigned mask = unplainMask(v); mask != 0) return i + std::countr_zero(mask);
  }
  if (i == n) return n;
  if (n >= 16) {
    // The last sixteen bytes; bit j of the shifted mask is position i + j.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16));
    const unsigned mask = unplainMask(v) >> (16 - (n - i));
    return mask == 0 ? n : i + std::countr_zero(mask);
  }
  if (n >= 8) {
    // The whole text as two eight-byte halves, the second ending at n.
    const __m128i v =
        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + n - 8)));
    const unsigned mask = unplainMask(v);
    const unsigned at = ((mask & 0xFFu) | ((mask >> 8) << (n - 8))) & (~0u << i);
    return at == 0 ? n : std::countr_zero(at);
  }
#endif
  while (i < n && kClass[p[i]] == 0) ++i;
  return i;
}

void appendEscape(std::string& out, unsigned char c) {
  switch (c) {
    case '"':
      out.append("\\\"", 2);
      return;
    case '\\':
      out.append("\\\\", 2);
      return;
    case '\n':
      out.append("\\n", 2);
      return;
    case '\r':
      out.append("\\r", 2);
      return;
    case '\t':
      out.append("\\t", 2);
      return;
    case '\b':
      out.append("\\b", 2);
      return;
    case '\f':
      out.append("\\f", 2);
      return;
    default: {
      char buf[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      out.append(buf, 6);
    }
  }
}

}  // namespace

void appendJsonString(std::string& out, std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  out.push_back('"');
  std::size_t run = 0;  // start of the bytes not yet copied
  std::size_t i = 0;
  while ((i = skipPlain(p, i, n)) < n) {
    if (kClass[p[i]] == 1) {
      out.append(s.data() + run, i - run);
      appendEscape(out, p[i]);
      run = ++i;
      continue;
    }
    const Utf8Char c = decodeUtf8(s, i);
    if (!c.wellFormed) {
      // Each byte that does not begin a valid sequence becomes one U+FFFD,
      // as encoding/json writes it; the next byte is looked at afresh.
      out.append(s.data() + run, i - run);
      out.append(kReplacement);
      run = ++i;
      continue;
    }
    // U+2028 and U+2029 end lines in JavaScript, so they are escaped too.
    if (c.cp == 0x2028 || c.cp == 0x2029) {
      out.append(s.data() + run, i - run);
      out.append(c.cp == 0x2028 ? "\\u2028" : "\\u2029", 6);
      run = i + c.len;
    }
    i += c.len;
  }
  out.append(s.data() + run, n - run);
  out.push_back('"');
}

bool appendJsonNumber(std::string& out, double v) {
  if (!std::isfinite(v)) return false;
  char buf[32];
  const double a = std::fabs(v);
  std::to_chars_result r;
  if (a == 0 || (a >= kPlainMin && a < kPlainMax)) {
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    out.append(buf, r.ptr);
    return true;
  }
  r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  // The exponent comes with at least two digits ("1e-07"); write "1e-7".
  char* e = static_cast<char*>(std::memchr(buf, 'e', r.ptr - buf));
  char* digits = e + 2;
  out.append(buf, digits);
  while (digits + 1 < r.ptr && *digits == '0') ++digits;
  out.append(digits, r.ptr);
  return true;
}

JsonWriter::JsonWriter(std::string& out, bool indent) : out_(out), indent_(indent) {}

void JsonWriter::newline() {
  if (!indent_) return;
  // A line break and the indentation of most depths in one append.
  static constexpr std::string_view kBreak =
      "\n                                                                ";
  const std::size_t blanks = static_cast<std::size_t>(depth_) * kIndentWidth;
  if (blanks < kBreak.size()) {
    out_.append(kBreak.data(), blanks + 1);
    return;
  }
  out_.push_back('\n');
  out_.append(blanks, ' ');
}

void JsonWriter::beforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (depth_ > 0) {
    if (!first_) out_.push_back(',');
    newline();
  }
  first_ = false;
}

void JsonWriter::beginObject() {
  beforeValue();
  out_.push_back('{');
  ++depth_;
  first_ = true;
}

void JsonWriter::endObject() {
  --depth_;
  if (!first_) newline();
  out_.push_back('}');
  first_ = false;
  maybeSpill();
}

void JsonWriter::beginArray() {
  beforeValue();
  out_.push_back('[');
  ++depth_;
  first_ = true;
}

void JsonWriter::endArray() {
  --depth_;
  if (!first_) newline();
  out_.push_back(']');
  first_ = false;
  maybeSpill();
}

JsonWriter JsonWriter::continuation(std::string& out) const {
  JsonWriter w(out, indent_);
  w.depth_ = depth_;
  w.first_ = false;
  return w;
}

void JsonWriter::splice(std::string_view encoded, const std::optional<Error>& error) {
  if (error && !error_) error_ = error;
  if (encoded.empty()) return;
  out_.append(encoded);
  first_ = false;
  maybeSpill();
}

void JsonWriter::spillAt(std::size_t threshold, std::function<void(std::string&)> spill) {
  spillThreshold_ = threshold;
  spill_ = std::move(spill);
}

void JsonWriter::key(std::string_view k) {
  if (!first_) out_.push_back(',');
  newline();
  first_ = false;
  appendJsonString(out_, k);
  if (indent_) {
    out_.append(": ", 2);
  } else {
    out_.push_back(':');
  }
  afterKey_ = true;
}

void JsonWriter::string(std::string_view s) {
  beforeValue();
  appendJsonString(out_, s);
}

void JsonWriter::integer(int64_t v) {
  beforeValue();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, r.ptr);
}

void JsonWriter::number(double v) {
  beforeValue();
  if (appendJsonNumber(out_, v)) return;
  if (!error_) {
    const char* name = std::isnan(v) ? "NaN" : (v > 0 ? "+Inf" : "-Inf");
    error_ = Error(std::string("json: unsupported value: ") + name);
  }
  out_.append("null", 4);
}

void JsonWriter::boolean(bool v) {
  beforeValue();
  if (v) {
    out_.append("true", 4);
  } else {
    out_.append("false", 5);
  }
}

void JsonWriter::null() {
  beforeValue();
  out_.append("null", 4);
}

void JsonWriter::stringField(std::string_view k, std::string_view v) {
  key(k);
  string(v);
}

void JsonWriter::intField(std::string_view k, int64_t v) {
  key(k);
  integer(v);
}

void JsonWriter::numberField(std::string_view k, double v) {
  key(k);
  number(v);
}

void JsonWriter::boolField(std::string_view k, bool v) {
  key(k);
  boolean(v);
}

}  // namespace pemberlox
