/*
 * Builds export file names from a fixed prefix, a local time stamp and the extension; a drafts
 * name also carries the template's name, cleaned first.
 */
#include "outreach/export_names.h"

#include <cstddef>

#include "base/code_points.h"

namespace pemberlox {
namespace {

constexpr std::string_view kLeadPrefix = "Pemberlox leads ";
constexpr std::string_view kDraftsPrefix = "Pemberlox email drafts - ";
constexpr std::string_view kExtension = ".csv";
constexpr std::string_view kRefused = "<>:\"/\\|?*";
constexpr size_t kMaxNameChars = 40;

// "YYYY-MM-DD HHMM" in local time.
std::string minuteStamp(std::time_t now) {
  struct tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  // Hours and minutes stand without a colon, which kRefused lists; the 15 characters fit the
  // buffer.
  const size_t n = strftime(buf, sizeof buf, "%Y-%m-%d %H%M", &tm);
  return std::string(buf, n);
}

}  // namespace

std::string cleanFileNamePart(std::string_view templateName) {
  std::string out;
  for (char c : templateName) {
    // Without the cast, bytes of non-ASCII letters could be negative where char is signed, and
    // would be dropped.
    if (static_cast<unsigned char>(c) >= 0x20 && kRefused.find(c) == std::string_view::npos) {
      out += c;
    }
  }
  // Cut after the removal, so refused characters do not use up the 40, and by code points, so no
  // letter is split.
  out.resize(firstCodePoints(out, kMaxNameChars).size());
  return out;
}

std::string leadFileName(std::time_t now) {
  return std::string(kLeadPrefix) + minuteStamp(now) + std::string(kExtension);
}

std::string draftsFileName(std::string_view templateName, std::time_t now) {
  return std::string(kDraftsPrefix) + cleanFileNamePart(templateName) + " " + minuteStamp(now) +
         std::string(kExtension);
}

}  // namespace pemberlox
