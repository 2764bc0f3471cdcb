#include "base/json_reader.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "base/json_number.h"
#include "base/utf8.h"

namespace pemberlox {

namespace {

// The parser stops after the first value (parseValid looks at the rest) and
// hands numbers over as text, which DocumentBuilder converts. Iterative, so
// that a deeply nested body cannot overflow the stack.
constexpr unsigned kParseFlags = rapidjson::kParseStopWhenDoneFlag |
                                 rapidjson::kParseNumbersAsStringsFlag |
                                 rapidjson::kParseIterativeFlag;

constexpr const char* kUnexpectedEnd = "unexpected end of JSON input";

constexpr std::size_t kFirstChunk = 64 * 1024;
constexpr std::size_t kLargestChunk = 64 * 1024 * 1024;
// Chunks from this size on are mapped on their own, aligned for huge pages.
constexpr std::size_t kHugePage = 2 * 1024 * 1024;
constexpr std::size_t kAlign = 8;
constexpr size_t kEscapeLength = 6;  // \\uXXXX

constexpr std::size_t alignUp(std::size_t n, std::size_t a) {
  return (n + a - 1) & ~(a - 1);
}

// What RapidJSON asks of every input stream for writing, which only in-situ
// parsing uses; the program's streams are read-only.
struct ReadOnlyStream {
  char* PutBegin() { return nullptr; }
  void Put(char) {}
  void Flush() {}
  size_t PutEnd(char*) { return 0; }
};

// A read-only stream over [begin, end) that needs no terminating NUL and
// notices when the parser looked past the last byte: an error raised there
// means the input ended too early.
class BoundedStream : public ReadOnlyStream {
 public:
  using Ch = char;
  BoundedStream(const char* begin, const char* end) : begin_(begin), cur_(begin), end_(end) {}

  Ch Peek() const {
    if (cur_ != end_) return *cur_;
    hitEnd_ = true;
    return '\0';
  }
  Ch Take() {
    if (cur_ != end_) return *cur_++;
    hitEnd_ = true;
    return '\0';
  }
  size_t Tell() const { return static_cast<size_t>(cur_ - begin_); }
  bool hitEnd() const { return hitEnd_; }

 private:
  const char* begin_;
  const char* cur_;
  const char* end_;
  mutable bool hitEnd_ = false;
};

// The parser is run with numbers as text, so these never arrive; a handler
// that inherits them refuses any that would.
struct NumbersAsTextOnly {
  bool Int(int) { return false; }
  bool Uint(unsigned) { return false; }
  bool Int64(int64_t) { return false; }
  bool Uint64(uint64_t) { return false; }
  bool Double(double) { return false; }
};

// Passes the parser's events on to a document, except numbers, which come as
// text: RapidJSON's own conversion of a long or tiny number reads outside its
// tables (and gave wrong values or crashed), so readJsonNumber does it. The
// parser still checks each number's grammar and refuses integer parts and
// exponents far beyond a double, as before.
class DocumentBuilder : public NumbersAsTextOnly {
 public:
  explicit DocumentBuilder(JsonDocument& doc) : doc_(doc) {}

  bool RawNumber(const char* text, rapidjson::SizeType length, bool /*copy*/) {
    const std::optional<JsonNumber> n = readJsonNumber({text, length});
    if (!n) return false;  // the parser reports it at the number's first byte
    switch (n->kind) {
      case JsonNumber::Kind::kSigned:
        return doc_.Int64(n->i);
      case JsonNumber::Kind::kUnsigned:
        return doc_.Uint64(n->u);
      case JsonNumber::Kind::kDouble:
        return doc_.Double(n->d);
    }
    return false;
  }
  bool Null() { return doc_.Null(); }
  bool Bool(bool b) { return doc_.Bool(b); }
  bool String(const char* s, rapidjson::SizeType length, bool copy) {
    return doc_.String(s, length, copy);
  }
  bool StartObject() { return doc_.StartObject(); }
  bool Key(const char* s, rapidjson::SizeType length, bool copy) {
    return doc_.Key(s, length, copy);
  }
  bool EndObject(rapidjson::SizeType members) { return doc_.EndObject(members); }
  bool StartArray() { return doc_.StartArray(); }
  bool EndArray(rapidjson::SizeType elements) { return doc_.EndArray(elements); }

 private:
  JsonDocument& doc_;
};

// Passes the parser's events on to a JsonEvents, numbers converted by
// readJsonNumber as for a document.
class EventsAdapter : public NumbersAsTextOnly {
 public:
  explicit EventsAdapter(JsonEvents& events) : events_(events) {}

  bool RawNumber(const char* text, rapidjson::SizeType length, bool /*copy*/) {
    const std::optional<JsonNumber> n = readJsonNumber({text, length});
    return n && events_.number(*n);
  }
  bool Null() { return events_.null(); }
  bool Bool(bool b) { return events_.boolean(b); }
  bool String(const char* s, rapidjson::SizeType length, bool) {
    return events_.string({s, length});
  }
  bool StartObject() { return events_.startObject(); }
  bool Key(const char* s, rapidjson::SizeType length, bool) { return events_.key({s, length}); }
  bool EndObject(rapidjson::SizeType) { return events_.endObject(); }
  bool StartArray() { return events_.startArray(); }
  bool EndArray(rapidjson::SizeType) { return events_.endArray(); }

 private:
  JsonEvents& events_;
};

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string errorAt(rapidjson::ParseErrorCode code, size_t offset) {
  return std::string(rapidjson::GetParseError_En(code)) + " (at offset " + std::to_string(offset) +
         ")";
}

// Parses `text`, which is valid UTF-8: `run(parse)` calls `parse(handler)`
// with the handler of its choice, which runs the parser over the text into it
// and says whether the parse and the rule for the rest held.
template <typename Run>
Status parseValid(std::string_view text, JsonRest rest, Run run) {
  BoundedStream is(text.data(), text.data() + text.size());
  rapidjson::ParseResult result;
  size_t restAt = text.size();  // where something other than white space follows the value
  auto parse = [&](auto& handler) {
    rapidjson::Reader reader;
    result = reader.Parse<kParseFlags>(is, handler);
    if (result.IsError() || rest == JsonRest::kIgnored) return !result.IsError();
    restAt = is.Tell();
    while (restAt < text.size() && isJsonSpace(text[restAt])) ++restAt;
    return restAt == text.size();
  };
  run(parse);
  if (!result.IsError()) {
    if (restAt == text.size()) return {};
    return fail(errorAt(rapidjson::kParseErrorDocumentRootNotSingular, restAt));
  }
  // Only the handler stops the parser: on a number beyond a double.
  rapidjson::ParseErrorCode code = result.Code();
  if (code == rapidjson::kParseErrorTermination) code = rapidjson::kParseErrorNumberTooBig;
  // A number too large is found only after its last digit, which may be the
  // last byte; that is a bad value, not a short input.
  if (is.hitEnd() && code != rapidjson::kParseErrorNumberTooBig) return fail(kUnexpectedEnd);
  return fail(errorAt(code, result.Offset()));
}

// The code unit of the escape \\uXXXX at `p` (which has room for it), or -1.
int escapedUnit(const char* p) {
  if (p[0] != '\\' || p[1] != 'u') return -1;
  int v = 0;
  for (int i = 2; i < 6; ++i) {
    const int h = hexDigitValue(p[i]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

// Where the first escape of a surrogate without its partner ("\\ud83d" alone)
// starts, at or after `from`; npos when there is none. JavaScript writes such
// escapes for text cut inside an emoji; RapidJSON would refuse a lone high
// surrogate and store a lone low one as invalid UTF-8, so they are replaced by
// "\\ufffd", which keeps every offset in the text. Backslashes only occur in
// strings of valid JSON, and skipping each escape whole keeps "\\\\u..." apart.
size_t firstLoneSurrogate(std::string_view s, size_t from) {
  const char* const end = s.data() + s.size();
  const char* p = s.data() + from;
  while ((p = static_cast<const char*>(std::memchr(p, '\\', end - p))) != nullptr) {
    if (end - p < static_cast<std::ptrdiff_t>(kEscapeLength)) return std::string_view::npos;
    const int unit = escapedUnit(p);
    if (unit < 0xD800 || unit > 0xDFFF) {
      p += 2;
      continue;
    }
    if (unit <= 0xDBFF && end - p >= static_cast<std::ptrdiff_t>(2 * kEscapeLength)) {
      const int low = escapedUnit(p + kEscapeLength);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        p += 2 * kEscapeLength;
        continue;
      }
    }
    return static_cast<size_t>(p - s.data());
  }
  return std::string_view::npos;
}

// A value's number as readJsonNumber gave it; nullopt for any other value.
std::optional<JsonNumber> numberOf(const JsonValue& v) {
  JsonNumber n;
  if (v.IsUint64()) {
    n.kind = JsonNumber::Kind::kUnsigned;
    n.u = v.GetUint64();
  } else if (v.IsInt64()) {
    n.kind = JsonNumber::Kind::kSigned;
    n.i = v.GetInt64();
  } else if (v.IsDouble()) {
    n.d = v.GetDouble();
  } else {
    return std::nullopt;
  }
  return n;
}

// Runs parseValid over the text after the repair parseJSON describes.
template <typename Run>
Status parseRepaired(std::string_view text, JsonRest rest, Run run) {
  const bool validUtf8 = isValidUtf8(text);
  size_t lone = firstLoneSurrogate(text, 0);
  if (validUtf8 && lone == std::string_view::npos) return parseValid(text, rest, run);
  // Only a text that needs it is copied.
  std::string fixed = validUtf8 ? std::string(text) : toValidUtf8(text);
  if (!validUtf8) lone = firstLoneSurrogate(fixed, 0);
  while (lone != std::string_view::npos) {
    fixed.replace(lone, kEscapeLength, "\\ufffd");
    lone = firstLoneSurrogate(fixed, lone + kEscapeLength);
  }
  return parseValid(fixed, rest, run);
}

}  // namespace

struct JsonArena::Chunk {
  Chunk* next;
  void* mapping;  // nullptr when the chunk came from malloc
  std::size_t mappedSize;
};

void JsonArena::addChunk(std::size_t atLeast) {
  if (nextSize_ == 0) nextSize_ = kFirstChunk;
  const std::size_t header = alignUp(sizeof(Chunk), kAlign);
  std::size_t size = std::max(nextSize_, alignUp(atLeast + header, kAlign));
  if (nextSize_ < kLargestChunk) nextSize_ *= 2;
  void* mapping = nullptr;
  std::size_t mappedSize = 0;
  char* base;
  if (size >= kHugePage) {
    size = alignUp(size, kHugePage);
    // One huge page more, so that the chunk can start on a huge-page boundary.
    mappedSize = size + kHugePage;
    mapping = mmap(nullptr, mappedSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) throw std::bad_alloc();
    base = reinterpret_cast<char*>(alignUp(reinterpret_cast<std::uintptr_t>(mapping), kHugePage));
#ifdef MADV_HUGEPAGE
    madvise(base, size, MADV_HUGEPAGE);  // only advice: failure costs speed, nothing else
#endif
  } else {
    base = static_cast<char*>(std::malloc(size));
    if (!base) throw std::bad_alloc();
  }
  Chunk* c = new (base) Chunk{chunks_, mapping, mappedSize};
  chunks_ = c;
  cur_ = base + header;
  end_ = base + size;
}

void* JsonArena::Malloc(std::size_t size) {
  if (size == 0) return nullptr;
  size = alignUp(size, kAlign);
  if (static_cast<std::size_t>(end_ - cur_) < size) addChunk(size);
  void* p = cur_;
  cur_ += size;
  return p;
}

void* JsonArena::Realloc(void* original, std::size_t originalSize, std::size_t newSize) {
  if (!original) return Malloc(newSize);
  if (newSize == 0) return nullptr;
  const std::size_t oldAligned = alignUp(originalSize, kAlign);
  const std::size_t newAligned = alignUp(newSize, kAlign);
  if (newAligned <= oldAligned) return original;
  // The block handed out last grows in place while its chunk has room.
  char* p = static_cast<char*>(original);
  if (p + oldAligned == cur_ && static_cast<std::size_t>(end_ - p) >= newAligned) {
    cur_ = p + newAligned;
    return original;
  }
  void* moved = Malloc(newSize);
  std::memcpy(moved, original, originalSize);
  return moved;
}

void JsonArena::release() {
  while (chunks_) {
    Chunk* c = chunks_;
    chunks_ = c->next;
    if (c->mapping) {
      munmap(c->mapping, c->mappedSize);
    } else {
      std::free(c);
    }
  }
  cur_ = end_ = nullptr;
}

Status parseJSON(std::string_view text, JsonDocument& doc, JsonRest rest) {
  return parseRepaired(text, rest, [&](auto& parse) {
    auto build = [&](JsonDocument& handler) {
      DocumentBuilder builder(handler);
      return parse(builder);
    };
    doc.Populate(build);
  });
}

Status parseJSONEvents(std::string_view text, JsonEvents& events, JsonRest rest) {
  return parseRepaired(text, rest, [&](auto& parse) {
    EventsAdapter adapter(events);
    parse(adapter);
  });
}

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
inline void
rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, rapidjson::CrtAllocator>::
    ScanCopyUnescapedString(pemberlox::PieceStream& is, StackStream<char>& os) {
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

const char* jsonTypeName(const JsonValue& v) {
  switch (v.GetType()) {
    case rapidjson::kNullType:
      return "null";
    case rapidjson::kFalseType:
    case rapidjson::kTrueType:
      return "bool";
    case rapidjson::kObjectType:
      return "object";
    case rapidjson::kArrayType:
      return "array";
    case rapidjson::kStringType:
      return "string";
    case rapidjson::kNumberType:
      return "number";
  }
  return "null";
}

JsonFields::JsonFields(const JsonValue& v, std::string_view record) : v_(v), record_(record) {
  if (!v.IsObject()) {
    error_ = Error("json: cannot read " + std::string(jsonTypeName(v)) + " into value of type " +
                   record_);
  }
}

const JsonValue* JsonFields::find(const char* key) const {
  if (!v_.IsObject()) return nullptr;
  const rapidjson::SizeType n = v_.MemberCount();
  if (n == 0) return nullptr;
  const size_t len = std::strlen(key);
  // Records are usually read in the order they were written, so the search
  // starts after the member found last and most lookups take one comparison.
  auto members = v_.MemberBegin();
  for (rapidjson::SizeType k = 0; k < n; ++k) {
    rapidjson::SizeType idx = cursor_ + k;
    if (idx >= n) idx -= n;
    const auto& m = members[idx];
    if (m.name.GetStringLength() == len && std::memcmp(m.name.GetString(), key, len) == 0) {
      cursor_ = idx + 1 < n ? idx + 1 : 0;
      return m.value.IsNull() ? nullptr : &m.value;
    }
  }
  return nullptr;
}

void JsonFields::typeError(const char* key, const JsonValue& got, const char* want) {
  if (error_) return;
  std::string field = record_.empty() ? std::string(key) : record_ + "." + key;
  error_ = Error("json: cannot read " + std::string(jsonTypeName(got)) + " into field " + field +
                 " of type " + want);
}

Status JsonFields::status() const {
  if (error_) return fail(*error_);
  return {};
}

namespace {

std::optional<std::string> asString(const JsonValue& v) {
  if (!v.IsString()) return std::nullopt;
  return std::string(v.GetString(), v.GetStringLength());
}

template <typename Int>
std::optional<Int> asInteger(const JsonValue& v) {
  const std::optional<JsonNumber> n = numberOf(v);
  if (!n) return std::nullopt;
  const std::optional<int64_t> i =
      integralValue(*n, std::numeric_limits<Int>::min(), std::numeric_limits<Int>::max());
  if (!i) return std::nullopt;
  return static_cast<Int>(*i);
}

std::optional<double> asNumber(const JsonValue& v) {
  if (!v.IsNumber()) return std::nullopt;
  return v.GetDouble();
}

std::optional<bool> asBool(const JsonValue& v) {
  if (!v.IsBool()) return std::nullopt;
  return v.GetBool();
}

}  // namespace

template <typename Out, typename Convert>
JsonFields& JsonFields::scalar(const char* key, const char* want, Out& out, Convert convert) {
  if (error_) return *this;
  if (const JsonValue* v = find(key)) {
    if (auto got = convert(*v)) {
      out = std::move(*got);
    } else {
      typeError(key, *v, want);
    }
  }
  return *this;
}

JsonFields& JsonFields::str(const char* key, std::string& out) {
  return scalar(key, "string", out, asString);
}

JsonFields& JsonFields::integer(const char* key, int64_t& out) {
  return scalar(key, "integer", out, asInteger<int64_t>);
}

JsonFields& JsonFields::integer(const char* key, int& out) {
  return scalar(key, "integer", out, asInteger<int>);
}

JsonFields& JsonFields::number(const char* key, double& out) {
  return scalar(key, "number", out, asNumber);
}

JsonFields& JsonFields::boolean(const char* key, bool& out) {
  return scalar(key, "bool", out, asBool);
}

JsonFields& JsonFields::time(const char* key, Timestamp& out) {
  if (error_) return *this;
  if (const JsonValue* v = find(key)) {
    if (!v->IsString()) {
      typeError(key, *v, "time");
      return *this;
    }
    const std::string_view text(v->GetString(), v->GetStringLength());
    if (auto t = Timestamp::parse(text)) {
      out = *t;
    } else {
      std::string field = record_.empty() ? std::string(key) : record_ + "." + key;
      error_ = Error("json: field " + field + ": bad time stamp \"" + std::string(text) + "\"");
    }
  }
  return *this;
}

// Present-or-absent fields: cleared first, so null and missing give nullopt.
JsonFields& JsonFields::optStr(const char* key, std::optional<std::string>& out) {
  if (error_) return *this;
  out.reset();
  return scalar(key, "string", out, asString);
}

JsonFields& JsonFields::optInteger(const char* key, std::optional<int64_t>& out) {
  if (error_) return *this;
  out.reset();
  return scalar(key, "integer", out, asInteger<int64_t>);
}

JsonFields& JsonFields::optBoolean(const char* key, std::optional<bool>& out) {
  if (error_) return *this;
  out.reset();
  return scalar(key, "bool", out, asBool);
}

// A JSON null clears the list or map (the key is there, its value is "none"),
// while a missing key leaves it alone.
JsonFields& JsonFields::strings(const char* key, std::vector<std::string>& out) {
  if (error_) return *this;
  const JsonValue* v = find(key);
  if (!v) {
    if (v_.IsObject() && v_.HasMember(key)) out.clear();
    return *this;
  }
  if (!v->IsArray()) {
    typeError(key, *v, "array");
    return *this;
  }
  for (const auto& e : v->GetArray()) {
    if (!e.IsString() && !e.IsNull()) {
      typeError(key, e, "string");
      return *this;
    }
  }
  out.clear();
  out.reserve(v->Size());
  for (const auto& e : v->GetArray()) {
    if (e.IsNull()) {
      out.emplace_back();
    } else {
      out.emplace_back(e.GetString(), e.GetStringLength());
    }
  }
  return *this;
}

JsonFields& JsonFields::stringMap(const char* key, std::map<std::string, std::string>& out) {
  if (error_) return *this;
  const JsonValue* v = find(key);
  if (!v) {
    if (v_.IsObject() && v_.HasMember(key)) out.clear();
    return *this;
  }
  if (!v->IsObject()) {
    typeError(key, *v, "object");
    return *this;
  }
  for (const auto& m : v->GetObject()) {
    if (!m.value.IsString() && !m.value.IsNull()) {
      typeError(key, m.value, "string");
      return *this;
    }
  }
  out.clear();
  for (const auto& m : v->GetObject()) {
    std::string value;
    if (m.value.IsString()) value.assign(m.value.GetString(), m.value.GetStringLength());
    // A repeated key keeps its last value.
    out.insert_or_assign(std::string(m.name.GetString(), m.name.GetStringLength()),
                         std::move(value));
  }
  return *this;
}

}  // namespace pemberlox
