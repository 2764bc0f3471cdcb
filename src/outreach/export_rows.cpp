/*
 * Turns a lead into the cells of one exported row, in the order of the header arrays. Both cells()
 * methods first rebuild the row object's own strings, then fill cells_ with views of those
 * strings, of the lead and of fixed labels. Each call overwrites the strings, so a row must be
 * written out or copied before the next one is asked for.
 */
#include "outreach/export_rows.h"

#include <cstdio>
#include <ctime>

#include "base/json_writer.h"
#include "base/white_space.h"
#include "outreach/city_of.h"
#include "outreach/fill_template.h"
#include "store/confidence.h"

namespace pemberlox {

// Position alone ties a header to its cell in LeadRow::cells, so a column is added or moved in
// both lists. A header left out would still compile and leave the last one empty.
const std::array<std::string_view, kLeadColumns> leadHeaders = {
    "Business Name", "Contact Name", "Job Title", "Contact Confidence",
    "Email",         "Phone",        "Website",   "Address",
    "City",          "Category",     "Rating",    "Reviews",
    "Status",        "Other Emails", "Facebook",  "Instagram",
    "LinkedIn",      "Search",       "Source",    "Found",
    "Notes",         "Map Link"};

const std::array<std::string_view, kDraftColumns> draftHeaders = {
    "Business Name", "Contact Name", "Job Title", "Contact Confidence",
    "Email",         "Subject",      "Message",   "Phone",
    "Website",       "City",         "Status"};

namespace {

constexpr std::string_view kEmailJoint = "; ";

// The lead's `source` values and how the file names them.
struct SourceLabel {
  std::string_view source, label;
};
constexpr std::array<SourceLabel, 3> kSourceLabels = {{
    {"google", "Google Maps"},
    {"osm", "OpenStreetMap"},
    {"import", "Imported"},
}};

// A source that is not in the table gives an empty cell.
std::string_view sourceLabel(std::string_view source) {
  for (const SourceLabel& s : kSourceLabels) {
    if (s.source == source) return s.label;
  }
  return {};
}

// The view points into the lead's map, not at `network`, so it outlives the temporary string made
// from a literal at the call.
std::string_view social(const Lead& lead, const std::string& network) {
  auto it = lead.socials.find(network);
  return it == lead.socials.end() ? std::string_view() : std::string_view(it->second);
}

std::string_view firstEmail(const Lead& lead) {
  return lead.emails.empty() ? std::string_view() : std::string_view(lead.emails.front());
}

// The day of `t` in the computer's time zone, "YYYY-MM-DD".
void setLocalDate(std::string& out, const Timestamp& t) {
  const std::time_t sec = static_cast<std::time_t>(t.unixSeconds());
  struct tm tm{};
  out.clear();
  // `out` is already cleared, so a time that cannot be converted gives an empty cell, not the date
  // of the previous row.
  if (localtime_r(&sec, &tm) == nullptr) return;
  char buf[32];
  const int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                              tm.tm_mday);
  out.assign(buf, static_cast<size_t>(n));
}

}  // namespace

// Returns literals, because a view of the local `c` would dangle.
std::string_view confidenceLabel(const Lead& lead) {
  const std::string c = normConfidence(lead);
  if (c == kConfidenceHigh) return "High";
  if (c == kConfidenceLow) return "Low";
  return {};
}

std::span<const std::string_view, kLeadColumns> LeadRow::cells(const Lead& lead) {
  // A name of nothing but white space counts as no contact, and the job title is then left out
  // with it.
  const bool hasContact = !trimSpace(lead.contactName).empty();
  city_ = cityOf(lead.address);
  rating_.clear();
  reviews_.clear();
  // A rating of 0 means the source gave none; the review count then means nothing either.
  if (lead.rating > 0) {
    appendJsonNumber(rating_, lead.rating);
    reviews_ = std::to_string(lead.reviews);
  }
  otherEmails_.clear();
  // The first address has its own column, so a, b and c give "b; c" here, and a single address
  // gives nothing.
  for (size_t i = 1; i < lead.emails.size(); ++i) {
    if (i > 1) otherEmails_ += kEmailJoint;
    otherEmails_ += lead.emails[i];
  }
  setLocalDate(found_, lead.foundAt);

  // The views are taken last: changing a string such as rating_ or found_ after this could move
  // its text and leave cells_ pointing at freed memory.
  cells_ = {lead.name,
            hasContact ? std::string_view(lead.contactName) : std::string_view(),
            hasContact ? std::string_view(lead.contactTitle) : std::string_view(),
            confidenceLabel(lead),
            firstEmail(lead),
            lead.phone,
            lead.website,
            lead.address,
            city_,
            lead.category,
            rating_,
            reviews_,
            lead.status,
            otherEmails_,
            social(lead, "facebook"),
            social(lead, "instagram"),
            social(lead, "linkedin"),
            lead.query,
            sourceLabel(lead.source),
            found_,
            lead.notes,
            lead.mapsUrl};
  return cells_;
}

std::span<const std::string_view, kDraftColumns> DraftRow::cells(const Lead& lead,
                                                                 std::string_view subject,
                                                                 std::string_view body) {
  subject_ = fillTemplate(subject, lead);
  message_ = fillTemplate(body, lead);
  city_ = cityOf(lead.address);
  // Follows the order of draftHeaders, and comes after the three strings are set for the same
  // reason as in LeadRow.
  cells_ = {
      lead.name,  lead.contactName, lead.contactTitle, confidenceLabel(lead), firstEmail(lead),
      subject_,   message_,         lead.phone,        lead.website,          city_,
      lead.status};
  return cells_;
}

}  // namespace pemberlox
