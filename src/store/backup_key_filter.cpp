#include "store/backup_key_filter.h"

#include <cstring>
#include <utility>

#include "base/json_reader.h"
#include "base/json_writer.h"
#include "store/protected_key.h"

namespace pemberlox {

namespace {

constexpr std::string_view kSettingsKey = "settings";
constexpr std::string_view kKeyField = "serpApiKey";
// The levels whose keys are followed: the document and its settings.
constexpr size_t kTrackedDepth = 2;
constexpr size_t kNotPassing = std::string_view::npos;

// The text of a JSON string literal (quotes included), or nullopt when it is
// not one. Read by the same parser as the file, so a key comes out as the
// store reads it, escapes and repaired UTF-8 alike.
std::optional<std::string> decodeLiteral(std::string_view literal) {
  JsonDocument doc;
  if (!parseJSON(literal, doc, JsonRest::kWhiteSpaceOnly) || !doc.IsString()) return std::nullopt;
  return std::string(doc.GetString(), doc.GetStringLength());
}

// A key as the store would compare it; most have no escape to undo.
std::string keyText(std::string_view literal) {
  if (literal.size() >= 2 && literal.find('\\') == std::string_view::npos) {
    return std::string(literal.substr(1, literal.size() - 2));
  }
  return decodeLiteral(literal).value_or(std::string());
}

}  // namespace

BackupKeyFilter::BackupKeyFilter(Seal seal) : seal_(std::move(seal)) {}

BackupKeyFilter::Level* BackupKeyFilter::tracked() {
  if (depth_ == 0 || depth_ > kTrackedDepth || levels_.size() != depth_) return nullptr;
  Level& l = levels_.back();
  return l.object ? &l : nullptr;
}

void BackupKeyFilter::open(bool object) {
  ++depth_;
  if (depth_ > kTrackedDepth) return;
  Level l;
  l.object = object;
  l.expectKey = object;
  l.settings = object && depth_ == kTrackedDepth && levels_.size() == 1 && levels_[0].object &&
               levels_[0].key == kSettingsKey;
  levels_.push_back(std::move(l));
}

void BackupKeyFilter::close() {
  if (depth_ == 0) return;
  if (depth_ <= kTrackedDepth && !levels_.empty()) levels_.pop_back();
  --depth_;
}

void BackupKeyFilter::startString(std::string_view piece, size_t at, size_t& passFrom) {
  inString_ = true;
  Level* l = tracked();
  if (!l) return;
  if (l->expectKey) {
    capture_ = Capture::kKey;  // keys pass on; only their text is kept
  } else if (l->settings && l->key == kKeyField) {
    capture_ = Capture::kValue;
    out_.append(piece.substr(passFrom, at - passFrom));
    passFrom = kNotPassing;
  } else {
    return;
  }
  captured_.clear();
}

void BackupKeyFilter::endString(size_t& passFrom, size_t next) {
  if (capture_ == Capture::kKey) {
    if (Level* l = tracked()) l->key = keyText(captured_);
  } else if (capture_ == Capture::kValue) {
    std::optional<std::string> stored;
    const std::optional<std::string> clear = decodeLiteral(captured_);
    if (clear && !clear->empty() && !clear->starts_with(kProtectedKeyPrefix)) {
      stored = seal_(*clear);
    }
    if (stored) {
      appendJsonString(out_, *stored);
    } else {
      out_.append(captured_);
    }
    passFrom = next;
  }
  capture_ = Capture::kNone;
  captured_.clear();
}

std::string_view BackupKeyFilter::add(std::string_view p) {
  out_.clear();
  size_t passFrom = capture_ == Capture::kValue ? kNotPassing : 0;
  const size_t n = p.size();
  size_t i = 0;
  while (i < n) {
    if (inString_) {
      // To the closing quote or the end of the piece; a quote after a
      // backslash is part of the text. The next quote is looked for once and
      // kept while escapes before it are passed, so a long text with many
      // escapes is still read once.
      size_t j = i;
      size_t quote = kNotPassing;
      bool closed = false;
      while (j < n) {
        if (escaped_) {
          escaped_ = false;
          ++j;
          continue;
        }
        if (quote == kNotPassing || quote < j) {
          const void* q = std::memchr(p.data() + j, '"', n - j);
          quote = q ? static_cast<size_t>(static_cast<const char*>(q) - p.data()) : n;
        }
        if (const void* b = std::memchr(p.data() + j, '\\', quote - j)) {
          j = static_cast<size_t>(static_cast<const char*>(b) - p.data()) + 1;
          escaped_ = true;
          continue;
        }
        j = quote;
        closed = quote < n;
        break;
      }
      const size_t end = closed ? j + 1 : n;
      if (capture_ != Capture::kNone) captured_.append(p.substr(i, end - i));
      i = end;
      if (closed) {
        inString_ = false;
        endString(passFrom, i);
      }
      continue;
    }
    switch (p[i]) {
      case '"':
        startString(p, i, passFrom);
        if (capture_ != Capture::kNone) captured_.push_back('"');
        break;
      case '{':
        open(/*object=*/true);
        break;
      case '[':
        open(/*object=*/false);
        break;
      case '}':
      case ']':
        close();
        break;
      case ':':
        if (Level* l = tracked()) l->expectKey = false;
        break;
      case ',':
        if (Level* l = tracked()) l->expectKey = true;
        break;
      default:
        break;
    }
    ++i;
  }
  if (passFrom == 0 && out_.empty()) return p;
  if (passFrom != kNotPassing) out_.append(p.substr(passFrom));
  return out_;
}

std::string_view BackupKeyFilter::finish() {
  out_.clear();
  if (capture_ == Capture::kValue) out_.append(captured_);
  capture_ = Capture::kNone;
  captured_.clear();
  return out_;
}

}  // namespace pemberlox
