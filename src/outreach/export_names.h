// The names of the exported files: the product's name, what the file holds
// and the local date and time to the minute, so that exports sort by time and
// two exports in the same minute share one name. Pure functions; thread-safe
// (local time is read with localtime_r).
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace pemberlox {

// A template name as it may stand in a file name: the characters that file
// systems refuse ("<>:\"/\\|?*") and control characters removed, then cut to
// its first 40 characters.
std::string cleanFileNamePart(std::string_view templateName);

// "Pemberlox leads YYYY-MM-DD HHMM.csv", in local time at `now`.
std::string leadFileName(std::time_t now);

// "Pemberlox email drafts - <cleaned name> YYYY-MM-DD HHMM.csv".
std::string draftsFileName(std::string_view templateName, std::time_t now);

}  // namespace pemberlox
