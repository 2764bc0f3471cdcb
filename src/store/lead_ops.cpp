// The store's working surface: listing, changing, enriching and deleting
// leads, listing searches, reading and changing settings, and the adding of
// a lead that searches and imports share (addLocked, under their lock). Each
// operation holds the store lock for its whole length, its save included, and
// hands out copies only, so no caller ever reads a record another thread is
// changing.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "base/ids.h"
#include "base/parallel_elements.h"
#include "base/white_space.h"
#include "store/confidence.h"
#include "store/dedupe.h"
#include "store/lead_status.h"
#include "store/records_json.h"
#include "store/store.h"

namespace pemberlox {

namespace {

constexpr std::string_view kLeadNotFound = "lead not found";
constexpr std::string_view kUnknownStatus = "unknown status";

// Latest first is not the order the records lie in memory, and on a long list
// waiting for each record and its texts to arrive from memory takes longer
// than writing them: the records a few places ahead are asked for early.
constexpr size_t kRecordsAhead = 8;
constexpr size_t kTextsAhead = 4;
constexpr uintptr_t kLine = 64;

void prefetchRecord(const Lead& l) {
  const char* p = reinterpret_cast<const char*>(&l);
  for (size_t at = 0; at < sizeof(Lead); at += kLine) __builtin_prefetch(p + at);
}

// The texts of a record that has arrived. A record's texts, its e-mail list
// and the nodes of its social links are made one after another when it is
// read or added, so they mostly lie together: that whole stretch is asked for
// line by line, which brings the e-mail addresses and social links with it
// without following their pointers here. Texts that lie far apart (one
// changed since) are asked for each on its own.
constexpr uintptr_t kTextStretch = 4096;

void prefetchTexts(const Lead& l) {
  const auto recordStart = reinterpret_cast<uintptr_t>(&l);
  const uintptr_t recordEnd = recordStart + sizeof(Lead);
  uintptr_t lo = UINTPTR_MAX, hi = 0;
  const auto include = [&](const void* data, size_t size) {
    const auto at = reinterpret_cast<uintptr_t>(data);
    if (at >= recordStart && at < recordEnd) return;  // a short text, kept in the record
    lo = std::min(lo, at);
    hi = std::max(hi, at + size);
  };
  const std::string* texts[] = {
      &l.id,           &l.name,          &l.category,         &l.address, &l.phone,
      &l.website,      &l.mapsUrl,       &l.source,           &l.placeId, &l.cid,
      &l.osmId,        &l.query,         &l.status,           &l.notes,   &l.contactName,
      &l.contactTitle, &l.contactSource, &l.contactConfidence};
  for (const std::string* s : texts) include(s->data(), s->size());
  if (!l.emails.empty()) include(l.emails.data(), l.emails.size() * sizeof(std::string));
  if (lo >= hi) return;  // every text is in the record
  if (hi - lo <= kTextStretch) {
    for (uintptr_t at = lo & ~(kLine - 1); at < hi; at += kLine) {
      // NOLINTNEXTLINE(performance-no-int-to-ptr): an address made to prefetch a line
      __builtin_prefetch(reinterpret_cast<const void*>(at));
    }
    return;
  }
  for (const std::string* s : texts) {
    for (size_t at = 0; at < s->size(); at += kLine) __builtin_prefetch(s->data() + at);
  }
}

}  // namespace

const std::vector<size_t>& Store::latestFirstLocked() {
  if (latestFirst_) return *latestFirst_;
  std::vector<size_t>& order = latestFirst_.emplace();
  if (!data_.leads) return order;
  const std::vector<Lead>& all = *data_.leads;
  // The times are taken out in one pass and sorted next to their positions:
  // comparing inside the records would fetch two of them from memory for
  // every comparison. Equal times keep the list's order.
  struct Entry {
    int64_t sec;
    int32_t nsec;
    size_t at;
  };
  std::vector<Entry> entries;
  entries.reserve(all.size());
  for (size_t i = 0; i < all.size(); ++i) {
    entries.push_back({all[i].foundAt.unixSeconds(), all[i].foundAt.nanoseconds(), i});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.sec != b.sec) return a.sec > b.sec;
    if (a.nsec != b.nsec) return a.nsec > b.nsec;
    return a.at < b.at;
  });
  order.reserve(entries.size());
  for (const Entry& e : entries) order.push_back(e.at);
  return order;
}

std::vector<Lead> Store::Leads() {
  MutexLock lock(mu_);
  std::vector<Lead> out;
  const std::vector<size_t>& order = latestFirstLocked();
  out.reserve(order.size());
  for (size_t i : order) out.push_back((*data_.leads)[i]);
  return out;
}

std::optional<Error> Store::writeLeads(JsonWriter& w) {
  MutexLock lock(mu_);
  const std::vector<size_t>& order = latestFirstLocked();
  w.beginArray();
  if (!order.empty()) {
    const std::vector<Lead>& all = *data_.leads;
    writeElementsInParallel(w, order.size(), [&](JsonWriter& ew, size_t i) {
      if (i + kRecordsAhead < order.size()) prefetchRecord(all[order[i + kRecordsAhead]]);
      if (i + kTextsAhead < order.size()) prefetchTexts(all[order[i + kTextsAhead]]);
      writeJSONValue(ew, all[order[i]]);
    });
  }
  w.endArray();
  return w.error();
}

std::optional<Lead> Store::GetLead(std::string_view id) {
  MutexLock lock(mu_);
  if (const Lead* l = findLocked(id)) return *l;
  return std::nullopt;
}

std::vector<Lead> Store::getLeads(std::span<const std::string> ids) {
  MutexLock lock(mu_);
  std::vector<Lead> out;
  out.reserve(ids.size());
  for (const std::string& id : ids) {
    if (const Lead* l = findLocked(id)) out.push_back(*l);
  }
  return out;
}

bool Store::addLocked(Lead& lead) {
  std::vector<std::string> leadKeys = DedupeKeys(lead);
  for (const std::string& k : leadKeys) {
    if (keys_.contains(k) || blocked_.contains(k)) return false;
  }
  if (lead.id.empty()) lead.id = newID();
  if (lead.status.empty()) lead.status = kStatusNew;
  const Timestamp now = Timestamp::now();
  if (lead.foundAt.isZero()) lead.foundAt = now;
  lead.updatedAt = now;
  // `emails` and `socials` cannot be missing here: they are a list and a map
  // that are written as [] and {} when empty.
  lead.contactConfidence = normConfidence(lead);
  if (!data_.leads) data_.leads.emplace();
  data_.leads->push_back(lead);
  positions_.try_emplace(lead.id, data_.leads->size() - 1);
  latestFirst_.reset();
  keys_.insert_all(leadKeys, lead.id);
  return true;
}

Result<Lead> Store::Update(std::string_view id, const LeadPatch& patch) {
  MutexLock lock(mu_);
  Lead* l = findLocked(id);
  // Both refusals are of the patch as sent, answered like malformed input.
  if (l == nullptr) return fail(std::string(kLeadNotFound), Error::Kind::kInvalid);
  if (patch.status && !isLeadStatus(*patch.status)) {
    return fail(std::string(kUnknownStatus), Error::Kind::kInvalid);
  }

  if (patch.status) l->status = *patch.status;
  if (patch.notes) l->notes = *patch.notes;
  if (patch.contactName || patch.contactTitle) {
    if (patch.contactName) l->contactName = trimSpace(*patch.contactName);
    if (patch.contactTitle) l->contactTitle = trimSpace(*patch.contactTitle);
    // A title without a person means nothing.
    if (l->contactName.empty()) l->contactTitle.clear();
    // Marked as the user's own even when emptied, so that enrichment does not
    // bring back a contact the user took out.
    l->contactSource = kContactSourceManual;
    l->contactConfidence = l->contactName.empty() ? "" : std::string(kConfidenceHigh);
  }
  l->updatedAt = Timestamp::now();

  Lead copy = *l;
  if (Status s = saveLocked(); !s) return fail(s.error());
  return copy;
}

Status Store::Remove(std::string_view id) {
  MutexLock lock(mu_);
  Lead* l = findLocked(id);
  if (l == nullptr) return fail(std::string(kLeadNotFound), Error::Kind::kNotFound);
  for (std::string& k : DedupeKeys(*l)) {
    keys_.erase(k);
    if (blocked_.insert(k).second) {
      if (!data_.blocked) data_.blocked.emplace();
      data_.blocked->push_back(std::move(k));
    }
  }
  std::vector<Lead>& leads = *data_.leads;
  const size_t at = static_cast<size_t>(l - leads.data());
  positions_.erase(l->id);
  leads.erase(leads.begin() + static_cast<std::ptrdiff_t>(at));
  latestFirst_.reset();
  // The leads behind it moved up one place. An id whose first lead sat just
  // behind moves with it; one met earlier keeps its place; a later lead
  // sharing the removed id becomes the first of it.
  for (size_t i = at; i < leads.size(); ++i) {
    auto [held, added] = positions_.try_emplace(leads[i].id, i);
    if (!added && *held == i + 1) *held = i;
  }
  return saveLocked();
}

void Store::SetEnrichment(std::string_view id, const std::vector<std::string>& emails,
                          const std::map<std::string, std::string>& socials,
                          const std::optional<Person>& person) {
  MutexLock lock(mu_);
  Lead* l = findLocked(id);
  if (l == nullptr) return;  // deleted while its site was visited
  l->enriched = true;
  if (person && l->contactSource != kContactSourceManual) {
    l->contactName = person->name;
    l->contactTitle = person->title;
    l->contactSource = person->source;
    l->contactConfidence = foundConfidence(&*person);
  }
  for (const std::string& e : emails) {
    if (std::find(l->emails.begin(), l->emails.end(), e) == l->emails.end()) {
      l->emails.push_back(e);
    }
  }
  for (const auto& [network, url] : socials) l->socials.try_emplace(network, url);
}

std::vector<SearchRecord> Store::Searches() {
  std::vector<SearchRecord> out;
  {
    MutexLock lock(mu_);
    out.reserve(data_.searches.size());
    for (const auto& [key, r] : data_.searches) {
      // Copied field by field so that the pending leads are never copied at all.
      SearchRecord c;
      c.query = r.query;
      c.key = r.key;
      c.source = r.source;
      c.nextParams = r.nextParams;
      c.exhausted = r.exhausted;
      c.runs = r.runs;
      c.found = r.found;
      c.skipped = r.skipped;
      c.pagesUsed = r.pagesUsed;
      c.firstRun = r.firstRun;
      c.lastRun = r.lastRun;
      out.push_back(std::move(c));
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const SearchRecord& a, const SearchRecord& b) {
    return a.lastRun > b.lastRun;
  });
  return out;
}

pemberlox::Settings Store::Settings() {
  MutexLock lock(mu_);
  return data_.settings;
}

Status Store::SetSettings(const std::function<void(pemberlox::Settings&)>& change) {
  MutexLock lock(mu_);
  change(data_.settings);
  return saveLocked();
}

Result<int> Store::MarkContacted(std::span<const std::string> ids) {
  MutexLock lock(mu_);
  const Timestamp now = Timestamp::now();
  int changed = 0;
  for (const std::string& id : ids) {
    Lead* l = findLocked(id);
    if (l == nullptr || l->status != kStatusNew) continue;
    l->status = kStatusContacted;
    l->updatedAt = now;
    ++changed;
  }
  if (changed == 0) return 0;
  if (Status s = saveLocked(); !s) return fail(s.error());
  return changed;
}

}  // namespace pemberlox
