#include "base/parallel_elements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace pemberlox {
namespace {

// An element that differs from its neighbours and needs some escaping.
void element(JsonWriter& w, size_t i) {
  w.beginObject();
  w.intField("n", static_cast<int64_t>(i));
  w.stringField("text", std::string(i % 7, 'a') + "<\\\"" + std::to_string(i * i));
  w.key("list");
  w.beginArray();
  for (size_t k = 0; k < i % 3; ++k) w.integer(static_cast<int64_t>(k));
  w.endArray();
  w.endObject();
}

// The document with `count` elements in the array, written on one thread
// or through writeElementsInParallel, spilled in pieces as a save does.
std::string document(size_t count, bool indent, bool parallel) {
  std::string out, piece;
  JsonWriter w(piece, indent);
  w.spillAt(4096, [&](std::string& full) {
    out += full;
    full.clear();
  });
  w.beginObject();
  w.key("items");
  w.beginArray();
  if (parallel) {
    writeElementsInParallel(w, count, element);
  } else {
    for (size_t i = 0; i < count; ++i) element(w, i);
  }
  w.endArray();
  w.boolField("after", true);
  w.endObject();
  EXPECT_FALSE(w.error());
  return out + piece;
}

// The bytes are those of one thread for no elements, fewer than a block,
// block edges and odd and even numbers of blocks.
TEST(ParallelElementsTest, SameBytesAsOneThread) {
  for (bool indent : {true, false}) {
    for (size_t count : {0u, 1u, 255u, 256u, 257u, 511u, 512u, 513u, 768u, 1000u, 5000u}) {
      ASSERT_EQ(document(count, indent, true), document(count, indent, false))
          << count << " elements, indent " << indent;
    }
  }
}

// An element that cannot be written fails the whole, whichever thread wrote it.
TEST(ParallelElementsTest, AnErrorOfEitherThreadIsTheWritersError) {
  for (size_t bad : {0u, 100u, 300u, 700u, 999u}) {
    std::string out;
    JsonWriter w(out, false);
    w.beginArray();
    writeElementsInParallel(w, 1000, [&](JsonWriter& ew, size_t i) {
      ew.number(i == bad ? std::numeric_limits<double>::quiet_NaN() : static_cast<double>(i));
    });
    w.endArray();
    ASSERT_TRUE(w.error()) << "bad element " << bad;
    EXPECT_NE(w.error()->text().find("NaN"), std::string::npos);
  }
}

}  // namespace
}  // namespace pemberlox
