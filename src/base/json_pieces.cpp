#include "base/json_reader.h"

#include <rapidjson/reader.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "base/json_reader_internal.h"
#include "base/utf8.h"

namespace pemberlox {

using json_internal::EventsAdapter;
using json_internal::isJsonSpace;
using json_internal::kParseFlags;
using json_internal::ReadOnlyStream;

namespace {

// The first byte from `p` on that ends a run of a JSON string's plain text (a
// quote, a backslash or a control character), or `end`. Bytes from 0x80 up
// are plain: the text's UTF-8 is checked apart.
const char* skipStringText(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i control = _mm_set1_epi8(0x1F);
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(_mm_max_epu8(v, control), control));
    if (const int mask = _mm_movemask_epi8(hit); mask != 0) {
      return p + std::countr_zero(static_cast<unsigned>(mask));
    }
  }
#endif
  while (p < end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) ++p;
  return p;
}

// A read-only stream over text that comes in pieces. The end of the text
// reads as NUL, as RapidJSON expects; atEnd() tells it from a NUL byte.
class PieceStream : public ReadOnlyStream {
 public:
  using Ch = char;
  explicit PieceStream(const std::function<std::optional<std::string_view>()>& next)
      : next_(next) {}

  Ch Peek() {
    if (cur_ == end_ && !refill()) return '\0';
    return *cur_;
  }
  Ch Take() {
    if (cur_ == end_ && !refill()) return '\0';
    ++taken_;
    return *cur_++;
  }
  size_t Tell() const { return taken_; }
  bool atEnd() { return cur_ == end_ && !refill(); }

  // Moves the text of the current piece up to its first quote, backslash or
  // control character (or the piece's end) to `out`, the parser's buffer
  // for a string: most of a data file is such plain text.
  template <typename Out>
  void copyStringTextTo(Out& out) {
    // RapidJSON counts a string's bytes in 32 bits; a longer run goes in parts.
    constexpr size_t kMostAtOnce = size_t{1} << 30;
    size_t copied = 0;
    while (copied < kMostAtOnce && (cur_ != end_ || refill())) {
      const size_t left = kMostAtOnce - copied;
      const char* stop = static_cast<size_t>(end_ - cur_) > left ? cur_ + left : end_;
      const size_t n = static_cast<size_t>(skipStringText(cur_, stop) - cur_);
      if (n > 0) {
        std::memcpy(out.Push(static_cast<rapidjson::SizeType>(n)), cur_, n);
        cur_ += n;
        taken_ += n;
        copied += n;
      }
      if (cur_ != end_) break;
    }
    // The parser looks at the next character, in whichever piece it is, right
    // after this: an escape is noted for takeEscapeSeen.
    if ((cur_ != end_ || refill()) && *cur_ == '\\') escapeSeen_ = true;
  }

  // Whether a string escape was met since the last call.
  bool takeEscapeSeen() { return std::exchange(escapeSeen_, false); }

  // Skips blanks, line breaks and tabs between tokens, the indentation of a
  // data file, without going through Peek and Take for each.
  void skipWhiteSpace() {
    do {
      while (cur_ < end_ && (*cur_ == ' ' || *cur_ == '\n' || *cur_ == '\r' || *cur_ == '\t')) {
        ++cur_;
        ++taken_;
      }
    } while (cur_ == end_ && refill());
  }
  // Whether the pieces stopped short: the text could not be had whole.
  bool failed() const { return failed_; }

 private:
  bool refill() {
    while (!ended_) {
      const std::optional<std::string_view> piece = next_();
      if (!piece || piece->empty()) {
        ended_ = true;
        failed_ = !piece;
        break;
      }
      cur_ = piece->data();
      end_ = cur_ + piece->size();
      return true;
    }
    return false;
  }

  const std::function<std::optional<std::string_view>()>& next_;
  const char* cur_ = nullptr;
  const char* end_ = nullptr;
  size_t taken_ = 0;
  bool ended_ = false;
  bool failed_ = false;
  bool escapeSeen_ = false;
};

}  // namespace
}  // namespace pemberlox

// RapidJSON copies a string character by character, except through this
// hook, which it fills for its own in-memory streams and leaves empty for
// others; for text in pieces it is filled here, so a run of plain text is
// copied at once.
template <>
template <>
inline void rapidjson::GenericReader<
    rapidjson::UTF8<>, rapidjson::UTF8<>,
    rapidjson::CrtAllocator>::ScanCopyUnescapedString(pemberlox::PieceStream& is,
                                                      StackStream<char>& os) {
  is.copyStringTextTo(os);
}

// The same for the white space between tokens.
template <>
inline void rapidjson::SkipWhitespace(pemberlox::PieceStream& is) {
  is.skipWhiteSpace();
}

namespace pemberlox {
namespace {

// A string holding a UTF-16 surrogate (bytes ED A0..BF): in text that passed
// the parser's UTF-8 check, only an escaped lone surrogate gives one, which a
// whole text's repair would have made U+FFFD.
bool holdsSurrogate(std::string_view s) {
  for (size_t i = s.find('\xED'); i != std::string_view::npos; i = s.find('\xED', i + 1)) {
    if (i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xE0) == 0xA0) return true;
  }
  return false;
}

// Checks text that comes in pieces for valid UTF-8, as isValidUtf8 would
// check it whole: a sequence split between pieces is held back and checked
// once its last byte has come.
class Utf8Pieces {
 public:
  bool add(std::string_view piece) {
    const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
    const size_t n = piece.size();
    size_t i = 0;
    if (carried_ > 0) {
      const size_t take = std::min(n, needed_ - carried_);
      std::memcpy(carry_ + carried_, p, take);
      carried_ += take;
      i = take;
      if (carried_ < needed_) return true;
      if (!isValidUtf8({reinterpret_cast<const char*>(carry_), carried_})) return false;
      carried_ = 0;
    }
    // A lead byte among the last three whose sequence goes on in the next piece.
    size_t end = n;
    for (size_t k = 1; k <= 3 && k <= n - i; ++k) {
      const unsigned char c = p[n - k];
      if ((c & 0xC0) == 0x80) continue;
      const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 1;
      if (length > k && c <= 0xF4) {
        end = n - k;
        needed_ = length;
      }
      break;
    }
    if (!isValidUtf8(piece.substr(i, end - i))) return false;
    carried_ = n - end;
    std::memcpy(carry_, p + end, carried_);
    return true;
  }
  // The text ended: whole only when no sequence was left unfinished.
  bool finish() const { return carried_ == 0; }

 private:
  unsigned char carry_[4];
  size_t carried_ = 0;
  size_t needed_ = 0;
};

// EventsAdapter for text read without repair: strings that a repair would
// have changed stop the parse. Only an escape can give such a string, so
// only strings that held one are looked at.
class UnrepairedEventsAdapter : public EventsAdapter {
 public:
  UnrepairedEventsAdapter(JsonEvents& events, PieceStream& stream)
      : EventsAdapter(events), stream_(stream) {}
  bool String(const char* s, rapidjson::SizeType length, bool copy) {
    return repairFree({s, length}) && EventsAdapter::String(s, length, copy);
  }
  bool Key(const char* s, rapidjson::SizeType length, bool copy) {
    return repairFree({s, length}) && EventsAdapter::Key(s, length, copy);
  }

 private:
  bool repairFree(std::string_view s) { return !stream_.takeEscapeSeen() || !holdsSurrogate(s); }

  PieceStream& stream_;
};

}  // namespace

bool parseJSONEventsInPieces(const std::function<std::optional<std::string_view>()>& next,
                             JsonEvents& events, JsonRest rest) {
  // The UTF-8 check refuses what the whole text's repair would have changed.
  // It looks at each piece as it comes, in blocks of plain ASCII: the
  // parser's own check goes character by character and is most of its time.
  Utf8Pieces utf8;
  const std::function<std::optional<std::string_view>()> checked =
      [&]() -> std::optional<std::string_view> {
    const std::optional<std::string_view> piece = next();
    if (!piece) return piece;
    if (piece->empty() ? !utf8.finish() : !utf8.add(*piece)) return std::nullopt;
    return piece;
  };
  PieceStream is(checked);
  UnrepairedEventsAdapter adapter(events, is);
  rapidjson::Reader reader;
  const rapidjson::ParseResult result = reader.Parse<kParseFlags>(is, adapter);
  if (result.IsError() || is.failed()) return false;
  if (rest == JsonRest::kIgnored) return true;
  while (!is.atEnd()) {
    if (!isJsonSpace(is.Take())) return false;
  }
  return !is.failed();
}

}  // namespace pemberlox
