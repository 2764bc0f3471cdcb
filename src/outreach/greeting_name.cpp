/*
 * Cuts the first word out of the trimmed contact name, once the confidence check has turned away
 * every lead not rated high.
 */
#include "outreach/greeting_name.h"

#include <string_view>

#include "base/white_space.h"
#include "store/confidence.h"

namespace pemberlox {

std::string GreetingName(const Lead& lead) {
  if (normConfidence(lead) != kConfidenceHigh) return "";
  const std::string_view name = trimSpace(lead.contactName);
  size_t end = 0;
  while (end < name.size() && spaceAt(name, end) == 0) ++end;
  return std::string(name.substr(0, end));
}

}  // namespace pemberlox
