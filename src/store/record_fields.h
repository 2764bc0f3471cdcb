// The keys of each record of the data file and the member each one's value
// belongs in, in the order the program writes them. Both readers of the file
// go by these tables: the streaming reader (data_file_reader.cpp) and the
// document decoder (records_json.cpp), so a key added here is read by both.
// The writer lays the keys out itself, with its own rules for leaving some
// out (records_json.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/timestamp.h"
#include "store/records.h"

namespace pemberlox::record_fields {

using Strings = std::vector<std::string>;
using StringMap = std::map<std::string, std::string>;

// Where a known key's value goes: a member of the record being read.
template <typename T>
using Member = std::variant<std::string T::*, Timestamp T::*, double T::*, int64_t T::*, bool T::*,
                            Strings T::*, StringMap T::*, std::vector<Lead> T::*,
                            std::vector<EmailTemplate> T::*, std::optional<std::vector<Lead>> T::*,
                            std::optional<Strings> T::*, std::map<std::string, SearchRecord> T::*,
                            Settings T::*>;

template <typename T>
struct Field {
  std::string_view key;  // a string literal, so also a C string
  Member<T> member;
};

// The keys in the order the program writes them: both readers look for a key
// from just after the last one found, so that a file the program wrote takes
// one comparison a key.
inline constexpr Field<Lead> kLeadFields[] = {
    {"id", &Lead::id},
    {"name", &Lead::name},
    {"category", &Lead::category},
    {"address", &Lead::address},
    {"phone", &Lead::phone},
    {"website", &Lead::website},
    {"emails", &Lead::emails},
    {"socials", &Lead::socials},
    {"rating", &Lead::rating},
    {"reviews", &Lead::reviews},
    {"mapsUrl", &Lead::mapsUrl},
    {"lat", &Lead::lat},
    {"lng", &Lead::lng},
    {"source", &Lead::source},
    {"placeId", &Lead::placeId},
    {"cid", &Lead::cid},
    {"osmId", &Lead::osmId},
    {"query", &Lead::query},
    {"foundAt", &Lead::foundAt},
    {"status", &Lead::status},
    {"notes", &Lead::notes},
    {"updatedAt", &Lead::updatedAt},
    {"enriched", &Lead::enriched},
    {"contactName", &Lead::contactName},
    {"contactTitle", &Lead::contactTitle},
    {"contactSource", &Lead::contactSource},
    {"contactConfidence", &Lead::contactConfidence},
};

inline constexpr Field<SearchRecord> kSearchFields[] = {
    {"query", &SearchRecord::query},         {"key", &SearchRecord::key},
    {"source", &SearchRecord::source},       {"nextParams", &SearchRecord::nextParams},
    {"exhausted", &SearchRecord::exhausted}, {"pending", &SearchRecord::pending},
    {"runs", &SearchRecord::runs},           {"found", &SearchRecord::found},
    {"skipped", &SearchRecord::skipped},     {"pagesUsed", &SearchRecord::pagesUsed},
    {"firstRun", &SearchRecord::firstRun},   {"lastRun", &SearchRecord::lastRun},
};

inline constexpr Field<EmailTemplate> kTemplateFields[] = {
    {"id", &EmailTemplate::id},
    {"name", &EmailTemplate::name},
    {"subject", &EmailTemplate::subject},
    {"body", &EmailTemplate::body},
};

inline constexpr Field<Settings> kSettingsFields[] = {
    {"serpApiKey", &Settings::serpApiKey},     {"defaultSource", &Settings::defaultSource},
    {"defaultCount", &Settings::defaultCount}, {"emailSubject", &Settings::emailSubject},
    {"emailBody", &Settings::emailBody},       {"templates", &Settings::templates},
    {"lastTemplate", &Settings::lastTemplate},
};

inline constexpr Field<DataFile> kDataFileFields[] = {
    {"version", &DataFile::version},   {"leads", &DataFile::leads},
    {"blocked", &DataFile::blocked},   {"searches", &DataFile::searches},
    {"settings", &DataFile::settings}, {"seeded", &DataFile::seeded},
};

}  // namespace pemberlox::record_fields
