#include "store/confidence.h"

#include "base/white_space.h"

namespace pemberlox {

namespace {

// True when the text holds nothing but white space (ASCII or Unicode): names
// copied from web pages often carry no-break and other wide spaces.
bool blank(std::string_view s) {
  return trimSpace(s).empty();
}

}  // namespace

std::string foundConfidence(const Person* p) {
  if (p == nullptr || blank(p->name)) return "";
  return std::string(blank(p->title) ? kConfidenceLow : kConfidenceHigh);
}

std::string normConfidence(const Lead& l) {
  if (blank(l.contactName)) return "";
  if (l.contactConfidence == kConfidenceHigh || l.contactConfidence == kConfidenceLow) {
    return l.contactConfidence;
  }
  if (l.contactSource == kContactSourceManual) return std::string(kConfidenceHigh);
  // As foundConfidence of the lead's contact, whose name is known not blank.
  return std::string(blank(l.contactTitle) ? kConfidenceLow : kConfidenceHigh);
}

}  // namespace pemberlox
