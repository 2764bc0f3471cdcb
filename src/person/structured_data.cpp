#include "person/structured_data.h"

#include <re2/re2.h>

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "base/html_entities.h"
#include "person/name_checks.h"
#include "person/person_finder.h"
#include "person/text.h"

namespace pemberlox {

namespace {

// The member name under which a Person stands, and the title it implies when
// the record gives no job title (empty: staff without a title).
constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kRoleMap = {{
    {"founder", "Founder"},
    {"founders", "Founder"},
    {"owner", "Owner"},
    {"owners", "Owner"},
    {"ceo", "CEO"},
    {"president", "President"},
    {"employee", ""},
    {"employees", ""},
    {"member", ""},
    {"members", ""},
    {"accountableperson", ""},
}};

// Members whose people write about, review or pay for the business rather
// than work for it.
constexpr std::array<std::string_view, 13> kSkipKeys = {
    "author",       "creator", "review",      "reviews",         "reviewedby",
    "publisher",    "editor",  "contributor", "aggregaterating", "comment",
    "itemreviewed", "sponsor", "funder",
};

constexpr std::string_view kScriptEnd = "</script>";
constexpr std::string_view kGraphKey = "@graph";
constexpr std::string_view kPersonType = "Person";

const RE2& blockPattern() {
  static const RE2 re(
      "(?is)<script[^>]+type\\s*=\\s*[\"']application/ld\\+json[\"'][^>]*>(.*?)</script>");
  return re;
}

std::optional<std::string_view> roleTitle(std::string_view key) {
  for (const auto& [k, title] : kRoleMap)
    if (k == key) return title;
  return std::nullopt;
}

bool isSkipKey(std::string_view key) {
  for (std::string_view k : kSkipKeys)
    if (k == key) return true;
  return false;
}

const JsonValue* member(const JsonValue& obj, const char* name) {
  const auto it = obj.FindMember(name);
  return it == obj.MemberEnd() ? nullptr : &it->value;
}

std::string memberString(const JsonValue& obj, const char* name) {
  const JsonValue* v = member(obj, name);
  return v == nullptr ? "" : ldString(*v);
}

}  // namespace

std::string ldString(const JsonValue& value) {
  // A loop, not recursion: a hostile block may nest "name" objects or arrays
  // thousands of levels deep.
  const JsonValue* v = &value;
  for (;;) {
    if (v->IsString()) return std::string(trimSpace({v->GetString(), v->GetStringLength()}));
    if (v->IsObject()) {
      v = member(*v, "name");
      if (v == nullptr) return "";
    } else if (v->IsArray() && !v->Empty()) {
      v = &(*v)[0];
    } else {
      return "";
    }
  }
}

bool ldIsPerson(const JsonValue& value) {
  std::vector<const JsonValue*> todo{&value};  // arrays may nest; no recursion
  while (!todo.empty()) {
    const JsonValue* v = todo.back();
    todo.pop_back();
    if (v->IsString() && equalFoldAscii({v->GetString(), v->GetStringLength()}, kPersonType)) {
      return true;
    }
    if (v->IsArray()) {
      for (const JsonValue& e : v->GetArray()) todo.push_back(&e);
    }
  }
  return false;
}

void personFinder::scanStructured(std::string_view body, std::string_view pageURL) {
  const re2::StringPiece input(body.data(), body.size());
  re2::StringPiece block;
  size_t pos = 0;
  // Only the whole match is asked for, which RE2 finds with its fast automata
  // even across a block of a megabyte; the pattern's group is then cut out by
  // hand: the opening tag cannot hold a ">", so it ends at the first one, and
  // the match ends with "</script>".
  while (pos < input.size() &&
         blockPattern().Match(input, pos, input.size(), RE2::UNANCHORED, &block, 1)) {
    pos = static_cast<size_t>(block.data() - input.data()) + block.size();
    const std::string_view whole(block.data(), block.size());
    const size_t open = whole.find('>') + 1;
    const std::string_view inner = whole.substr(open, whole.size() - kScriptEnd.size() - open);
    const std::string decoded = decodeHtmlEntities(inner);
    const std::string_view json = trimSpace(decoded);
    JsonDocument doc;
    // The whole block must be one JSON value: text after it makes the block
    // invalid, as it does for the search engines that read these blocks. The
    // program's one reader is used, whose numbers never go through the
    // library's conversion (which reads out of bounds on some long ones).
    if (!parseJSON(json, doc, JsonRest::kWhiteSpaceOnly)) continue;
    walkLD(doc, "", pageURL, 0);
  }
}

void personFinder::walkLD(const JsonValue& v, std::string_view key, std::string_view pageURL,
                          int depth) {
  if (depth > kMaxLDDepth || v.IsNull()) return;
  if (v.IsArray()) {
    for (const JsonValue& e : v.GetArray()) walkLD(e, key, pageURL, depth + 1);
    return;
  }
  if (!v.IsObject()) return;

  const JsonValue* type = member(v, "@type");
  if (type != nullptr && ldIsPerson(*type)) {
    const std::optional<std::string_view> mapped = roleTitle(key);
    const std::string jobTitle = memberString(v, "jobTitle");
    // A Person at the top (or in "@graph") is the business's only with a job
    // title; elsewhere only under a member that makes it one of its people.
    const bool top = key.empty() || key == kGraphKey;
    if (!mapped && (!top || jobTitle.empty())) return;
    std::string name = memberString(v, "name");
    if (name.empty()) {
      name = std::string(
          trimSpace(memberString(v, "givenName") + " " + memberString(v, "familyName")));
    }
    const std::string valid = validName(name, NameCheck::kLenient, locals);
    if (valid.empty() || (!knownFirst(valid) && isBusinessName(valid))) return;
    add(valid, jobTitle.empty() ? mapped.value_or("") : std::string_view(jobTitle), pageURL,
        kStructuredWeight);
    // A Person's own members (its employer, its colleagues) are not walked.
    return;
  }

  for (const auto& m : v.GetObject()) {
    const std::string name = lowerAscii({m.name.GetString(), m.name.GetStringLength()});
    if (isSkipKey(name)) continue;
    walkLD(m.value, name, pageURL, depth + 1);
  }
}

}  // namespace pemberlox
