/*
 * Fills a DataFile straight from JSON events, without building a document tree first. The Reader
 * keeps a stack of open containers: a key picks the member in the top frame, a scalar is stored
 * there, and a nested container pushes a frame aimed at the member or element it fills. A handler
 * returns false to refuse input that does not fit the plain form. The field tables in
 * record_fields link key names to record members. While leads arrive, an optional watcher is shown
 * those already finished, until their list has to move.
 */
#include "store/data_file_reader.h"

#include <cstdint>
#include <iterator>
#include <limits>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "base/json_number.h"
#include "base/json_reader.h"
#include "store/record_fields.h"

namespace pemberlox {

namespace {

using namespace record_fields;

// One JSON scalar as it arrived.
struct Scalar {
  // Tells which of the members below holds the value. For a null, `s` stays empty, and the string
  // lists and maps rely on that to store "".
  enum class Type { kNull, kBool, kNumber, kString } type;
  bool b = false;
  JsonNumber n{};
  std::string_view s;
};

// A container being read.
struct Frame {
  enum class Kind {
    kLead,
    kSearch,
    kTemplate,
    kSettings,
    kDataFile,
    kLeadList,
    kTemplateList,
    kStrings,
    kStringMap,
    kSearches,
  };
  Kind kind;
  // The kind tells which type to cast this back to. It points into the result, so the object must
  // not move while the frame is open; a list grows only when its own frame is on top, after the
  // element's frame is gone.
  void* target;
  int field = -1;     // records: the member the next value goes to, -1 for an unknown key
  size_t cursor = 0;  // records: where the search for the next key starts
  uint64_t seen = 0;  // records: the members read so far, one bit each
  std::string key;    // maps: the key of the next value
};
static_assert(std::size(kLeadFields) <= 64 && std::size(kSearchFields) <= 64 &&
                  std::size(kTemplateFields) <= 64 && std::size(kSettingsFields) <= 64 &&
                  std::size(kDataFileFields) <= 64,
              "a record's keys must fit the bits of Frame::seen");

class Reader final : public JsonEvents {
 public:
  Reader(DataFile& out, size_t fileBytes, LeadListWatcher* watcher = nullptr)
      : out_(out), fileBytes_(fileBytes), watcher_(watcher) {}

  bool null() override { return scalar({Scalar::Type::kNull, false, {}, {}}); }
  bool boolean(bool b) override { return scalar({Scalar::Type::kBool, b, {}, {}}); }
  bool number(const JsonNumber& n) override {
    return scalar({Scalar::Type::kNumber, false, n, {}});
  }
  bool string(std::string_view s) override { return scalar({Scalar::Type::kString, false, {}, s}); }
  bool key(std::string_view k) override;
  bool startObject() override { return start(true); }
  bool startArray() override { return start(false); }
  bool endObject() override { return end(); }
  bool endArray() override { return end(); }

  // The watcher, if any, hears no more of the lead list.
  void stopWatching() {
    if (watcher_) watcher_->stopWatching();
    // Clearing the pointer makes a second call do nothing, so the watcher is told to stop at most
    // once.
    watcher_ = nullptr;
  }

 private:
  bool scalar(const Scalar& v);
  bool start(bool object);
  bool end();

  // The value of a known key of a record of type T.
  template <typename T>
  bool recordScalar(Frame& f, std::span<const Field<T>> fields, const Scalar& v);
  template <typename T>
  bool recordStart(Frame& f, std::span<const Field<T>> fields, bool object);
  template <typename T>
  static bool findKey(Frame& f, std::span<const Field<T>> fields, std::string_view k);

  void push(Frame::Kind kind, void* target) { stack_.push_back(Frame{kind, target, -1, 0, 0, {}}); }
  // A new element of the lead list `list`; the watcher hears of the
  // document's own list moving, and of each of its leads once whole.
  Lead& newLead(std::vector<Lead>& list);
  void leadDone(const std::vector<Lead>& list) {
    // Passes the whole list read so far, not just the new lead. Other lead lists are left out by
    // comparing addresses.
    if (watcher_ && &list == watched_) watcher_->leadsRead(list.data(), list.size());
  }

  // Filled in place, so a refused document can leave it partly read.
  DataFile& out_;
  const size_t fileBytes_;
  LeadListWatcher* watcher_;                    // none once the list has moved
  const std::vector<Lead>* watched_ = nullptr;  // the document's lead list once begun
  std::vector<Frame> stack_;
  int skipDepth_ = 0;  // containers open inside the value of an unknown key
  // The stack is empty again after the document ends; this flag tells that state from the
  // beginning and refuses a second object.
  bool started_ = false;
};

Lead& Reader::newLead(std::vector<Lead>& list) {
  // A full vector reallocates on the next element, and the watcher holds addresses into the old
  // memory, so it must be told before emplace_back runs.
  if (&list == watched_ && list.size() == list.capacity()) stopWatching();
  return list.emplace_back();
}

template <typename T>
bool Reader::findKey(Frame& f, std::span<const Field<T>> fields, std::string_view k) {
  // The search goes round the table from the cursor: with 3 fields and cursor 2 it tries 2, 0, 1.
  // Keys that come in table order are thus found at the first comparison.
  for (size_t n = 0; n < fields.size(); ++n) {
    size_t i = f.cursor + n;
    if (i >= fields.size()) i -= fields.size();
    if (fields[i].key != k) continue;
    // A key given twice: which value counts is the document decoder's call.
    if (f.seen & (uint64_t{1} << i)) return false;
    f.seen |= uint64_t{1} << i;
    f.field = static_cast<int>(i);
    f.cursor = i + 1 < fields.size() ? i + 1 : 0;
    return true;
  }
  // An unknown key changes neither the cursor nor `seen`, so it may repeat freely.
  f.field = -1;
  return true;
}

bool Reader::key(std::string_view k) {
  if (skipDepth_ > 0) return true;
  Frame& f = stack_.back();
  switch (f.kind) {
    case Frame::Kind::kLead:
      return findKey<Lead>(f, kLeadFields, k);
    case Frame::Kind::kSearch:
      return findKey<SearchRecord>(f, kSearchFields, k);
    case Frame::Kind::kTemplate:
      return findKey<EmailTemplate>(f, kTemplateFields, k);
    case Frame::Kind::kSettings:
      return findKey<Settings>(f, kSettingsFields, k);
    case Frame::Kind::kDataFile:
      return findKey<DataFile>(f, kDataFileFields, k);
    case Frame::Kind::kStringMap:
    case Frame::Kind::kSearches:
      // Copied, because the value comes in a later event. Repeats are not refused here, unlike in
      // records.
      f.key.assign(k);
      return true;
    default:
      return false;
  }
}

template <typename T>
bool Reader::recordScalar(Frame& f, std::span<const Field<T>> fields, const Scalar& v) {
  // Unknown keys are ignored, and null leaves a fresh record's member as it is.
  if (f.field < 0 || v.type == Scalar::Type::kNull) return true;
  T& rec = *static_cast<T*>(f.target);
  // The member pointer's type picks one branch at compile time, so the field table alone decides
  // which JSON type a key accepts.
  return std::visit(
      [&](auto member) -> bool {
        using M = std::remove_reference_t<decltype(rec.*member)>;
        M& out = rec.*member;
        if constexpr (std::is_same_v<M, std::string>) {
          if (v.type != Scalar::Type::kString) return false;
          out.assign(v.s);
          return true;
        } else if constexpr (std::is_same_v<M, Timestamp>) {
          if (v.type != Scalar::Type::kString) return false;
          const std::optional<Timestamp> t = Timestamp::parse(v.s);
          if (!t) return false;
          out = *t;
          return true;
        } else if constexpr (std::is_same_v<M, double>) {
          if (v.type != Scalar::Type::kNumber) return false;
          out = doubleValue(v.n);
          return true;
        } else if constexpr (std::is_same_v<M, int64_t>) {
          if (v.type != Scalar::Type::kNumber) return false;
          // A number with no int64_t value refuses the document rather than being cut to fit.
          const std::optional<int64_t> i = integralValue(v.n, std::numeric_limits<int64_t>::min(),
                                                         std::numeric_limits<int64_t>::max());
          if (!i) return false;
          out = *i;
          return true;
        } else if constexpr (std::is_same_v<M, bool>) {
          if (v.type != Scalar::Type::kBool) return false;
          out = v.b;
          return true;
        } else {
          return false;  // a container's key with a scalar value
        }
      },
      fields[f.field].member);
}

template <typename T>
bool Reader::recordStart(Frame& f, std::span<const Field<T>> fields, bool object) {
  if (f.field < 0) {
    // Counts the container just opened. For an unknown key with {"a":[1]} the depth goes 1, 2, 1,
    // 0, and normal reading resumes at 0.
    skipDepth_ = 1;
    return true;
  }
  T& rec = *static_cast<T*>(f.target);
  return std::visit(
      [&](auto member) -> bool {
        using M = std::remove_reference_t<decltype(rec.*member)>;
        M& out = rec.*member;
        if constexpr (std::is_same_v<M, Strings>) {
          if (object) return false;
          out.clear();
          push(Frame::Kind::kStrings, &out);
          return true;
        } else if constexpr (std::is_same_v<M, StringMap>) {
          if (!object) return false;
          out.clear();
          push(Frame::Kind::kStringMap, &out);
          return true;
        } else if constexpr (std::is_same_v<M, std::vector<Lead>>) {
          if (object) return false;
          out.clear();
          push(Frame::Kind::kLeadList, &out);
          return true;
        } else if constexpr (std::is_same_v<M, std::vector<EmailTemplate>>) {
          if (object) return false;
          out.clear();
          push(Frame::Kind::kTemplateList, &out);
          return true;
        } else if constexpr (std::is_same_v<M, std::optional<std::vector<Lead>>>) {
          if (object) return false;
          std::vector<Lead>& leads = out.emplace();
          // Room for an estimated number of leads, so that the list need not move while it is
          // watched. The estimate may fall short: a file smaller than kFileBytesPerLead reserves
          // nothing, and its first lead already ends the watching.
          leads.reserve(fileBytes_ / kFileBytesPerLead);
          watched_ = &leads;  // only the document itself has such a list
          push(Frame::Kind::kLeadList, &leads);
          return true;
        } else if constexpr (std::is_same_v<M, std::optional<Strings>>) {
          if (object) return false;
          push(Frame::Kind::kStrings, &out.emplace());
          return true;
        } else if constexpr (std::is_same_v<M, std::map<std::string, SearchRecord>>) {
          if (!object) return false;
          out.clear();
          push(Frame::Kind::kSearches, &out);
          return true;
        } else if constexpr (std::is_same_v<M, Settings>) {
          if (!object) return false;
          // Not reset first, so settings whose keys are absent keep the values they had in `out`.
          push(Frame::Kind::kSettings, &out);
          return true;
        } else {
          return false;  // a scalar's key with a container value
        }
      },
      fields[f.field].member);
}

bool Reader::scalar(const Scalar& v) {
  // Must come before the stack is looked at: the top frame belongs to the record holding the
  // unknown key, not to the skipped value.
  if (skipDepth_ > 0) return true;
  if (stack_.empty()) return false;  // the document must be an object
  Frame& f = stack_.back();
  const bool isNull = v.type == Scalar::Type::kNull;
  switch (f.kind) {
    case Frame::Kind::kLead:
      return recordScalar<Lead>(f, kLeadFields, v);
    case Frame::Kind::kSearch:
      return recordScalar<SearchRecord>(f, kSearchFields, v);
    case Frame::Kind::kTemplate:
      return recordScalar<EmailTemplate>(f, kTemplateFields, v);
    case Frame::Kind::kSettings:
      return recordScalar<Settings>(f, kSettingsFields, v);
    case Frame::Kind::kDataFile:
      return recordScalar<DataFile>(f, kDataFileFields, v);
    case Frame::Kind::kLeadList: {
      // A null element reads as a zero record.
      if (!isNull) return false;
      auto& list = *static_cast<std::vector<Lead>*>(f.target);
      // A null has no end event, so the lead is added and reported as whole at once.
      newLead(list);
      leadDone(list);
      return true;
    }
    case Frame::Kind::kTemplateList:
      if (!isNull) return false;
      static_cast<std::vector<EmailTemplate>*>(f.target)->emplace_back();
      return true;
    case Frame::Kind::kStrings:
      // A null element is "".
      if (!isNull && v.type != Scalar::Type::kString) return false;
      static_cast<Strings*>(f.target)->emplace_back(v.s);
      return true;
    case Frame::Kind::kStringMap:
      if (!isNull && v.type != Scalar::Type::kString) return false;
      // A repeated key keeps its last value.
      static_cast<StringMap*>(f.target)->insert_or_assign(f.key, std::string(v.s));
      return true;
    case Frame::Kind::kSearches:
      if (!isNull) return false;
      static_cast<std::map<std::string, SearchRecord>*>(f.target)->insert_or_assign(f.key,
                                                                                    SearchRecord{});
      return true;
  }
  return false;
}

bool Reader::start(bool object) {
  if (skipDepth_ > 0) {
    ++skipDepth_;
    return true;
  }
  // An empty stack means the outermost value, which has to be an object and the first one.
  if (stack_.empty()) {
    if (!object || started_) return false;
    started_ = true;
    push(Frame::Kind::kDataFile, &out_);
    return true;
  }
  Frame& f = stack_.back();
  switch (f.kind) {
    case Frame::Kind::kLead:
      return recordStart<Lead>(f, kLeadFields, object);
    case Frame::Kind::kSearch:
      return recordStart<SearchRecord>(f, kSearchFields, object);
    case Frame::Kind::kTemplate:
      return recordStart<EmailTemplate>(f, kTemplateFields, object);
    case Frame::Kind::kSettings:
      return recordStart<Settings>(f, kSettingsFields, object);
    case Frame::Kind::kDataFile:
      return recordStart<DataFile>(f, kDataFileFields, object);
    case Frame::Kind::kLeadList:
      if (!object) return false;
      // The frame points at the new element itself, and its members are filled there with no later
      // copy.
      push(Frame::Kind::kLead, &newLead(*static_cast<std::vector<Lead>*>(f.target)));
      return true;
    case Frame::Kind::kTemplateList:
      if (!object) return false;
      push(Frame::Kind::kTemplate,
           &static_cast<std::vector<EmailTemplate>*>(f.target)->emplace_back());
      return true;
    case Frame::Kind::kSearches: {
      if (!object) return false;
      // A repeated key keeps its last record, whole.
      SearchRecord& rec = (*static_cast<std::map<std::string, SearchRecord>*>(f.target))[f.key];
      rec = SearchRecord{};
      push(Frame::Kind::kSearch, &rec);
      return true;
    }
    case Frame::Kind::kStrings:
    case Frame::Kind::kStringMap:
      return false;
  }
  return false;
}

bool Reader::end() {
  if (skipDepth_ > 0) {
    --skipDepth_;
    return true;
  }
  // The kind is read before the pop. Lead frames are pushed only from a lead list, so the frame
  // then on top is that list. The report waits until here because the lead is complete only now.
  const bool lead = stack_.back().kind == Frame::Kind::kLead;
  stack_.pop_back();
  if (lead) leadDone(*static_cast<const std::vector<Lead>*>(stack_.back().target));
  return true;
}

}  // namespace

// With the whole text at hand no watcher is used, and the size serves only for the reservation of
// leads. On false, `out` may hold part of the data.
bool streamDataFile(std::string_view bytes, DataFile& out) {
  Reader reader(out, bytes.size());
  return bool(parseJSONEvents(bytes, reader, JsonRest::kWhiteSpaceOnly));
}

bool streamDataFileInPieces(const std::function<std::optional<std::string_view>()>& next,
                            size_t fileBytes, DataFile& out, LeadListWatcher* watcher) {
  Reader reader(out, fileBytes, watcher);
  const bool plain = parseJSONEventsInPieces(next, reader, JsonRest::kWhiteSpaceOnly);
  // Runs whether the reading succeeded or not, so the watcher hears of the end before the caller
  // gets the list back. If the list had moved earlier, this does nothing.
  reader.stopWatching();
  return plain;
}

}  // namespace pemberlox
