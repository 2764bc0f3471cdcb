// Timestamp: a moment as the data file writes it, an instant plus the UTC
// offset it was written with, so that reading and writing an unchanged
// document gives back the same bytes. A default Timestamp is the zero time,
// "0001-01-01T00:00:00Z". Plain value; thread-safe.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pemberlox {

class Timestamp {
 public:
  Timestamp() = default;  // the zero time
  // Now, with the local offset in force now.
  static Timestamp now();
  // RFC 3339 text ("T"/"t", "Z"/"z" or +hh:mm/-hh:mm) with any fraction length
  // (longer than 9 digits is cut to nanoseconds), written years 0001 to 9999.
  // Keeps the written offset. nullopt when it is not valid.
  static std::optional<Timestamp> parse(std::string_view text);
  static Timestamp fromUnix(int64_t sec, int32_t nsec, int32_t offsetSeconds);

  // RFC 3339: "Z" for a zero offset, the fraction with trailing zeros dropped
  // and left out when zero. An offset is written in whole minutes.
  std::string format() const;
  // The longest text format() gives, and the same text written to `buf`
  // (kMaxText bytes) without an allocation; returns its length.
  static constexpr size_t kMaxText = 40;
  size_t formatTo(char* buf) const;

  bool isZero() const { return sec_ == kZeroSec && nsec_ == 0; }
  int64_t unixSeconds() const { return sec_; }
  int32_t nanoseconds() const { return nsec_; }
  int32_t offsetSeconds() const { return offset_; }

  // Ordered and compared by instant only; the offset is how it is written.
  std::strong_ordering operator<=>(const Timestamp& o) const {
    if (auto c = sec_ <=> o.sec_; c != 0) return c;
    return nsec_ <=> o.nsec_;
  }
  bool operator==(const Timestamp& o) const { return sec_ == o.sec_ && nsec_ == o.nsec_; }

 private:
  static constexpr int64_t kZeroSec = -62135596800;  // 0001-01-01T00:00:00Z
  int64_t sec_ = kZeroSec;
  int32_t nsec_ = 0;
  int32_t offset_ = 0;
};

}  // namespace pemberlox
