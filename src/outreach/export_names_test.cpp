/*
 * Checks file names against exact strings: first the cleaning of template names on its own, then
 * whole names under a pinned time zone.
 */
#include "outreach/export_names.h"

#include <gtest/gtest.h>

#include "outreach/local_zone_testing.h"

namespace pemberlox {
namespace {

TEST(ExportNames, CleansTheTemplateName) {
  struct Case {
    std::string_view in, want;
  };
  // Dots are not refused: the path in the fifth case loses its slashes alone, which is enough to
  // keep it a single name.
  const Case cases[] = {
      {"Spring/Summer: offer?", "SpringSummer offer"},
      {"First contact", "First contact"},
      {"<>:\"/\\|?*", ""},
      {"tab\there\nand\x1f", "tabhereand"},
      {"../../etc/passwd", "....etcpasswd"},
      // Cut at 40 characters, not bytes: each "é" is two bytes.
      {"éééééééééééééééééééééééééééééééééééééééééééé", "éééééééééééééééééééééééééééééééééééééééé"},
      {"0123456789012345678901234567890123456789X", "0123456789012345678901234567890123456789"},
  };
  for (const Case& c : cases) EXPECT_EQ(cleanFileNamePart(c.in), c.want) << c.in;
}

TEST(ExportNames, CarryTheLocalDateAndTimeToTheMinute) {
  // POSIX zone strings count west as positive, so "<+10>-10" is ten hours ahead of UTC.
  LocalZone east("<+10>-10");
  const time_t t = 1741357500;  // 2025-03-07T14:25:00Z, 00:25 on the 8th at UTC+10
  EXPECT_EQ(leadFileName(t), "Pemberlox leads 2025-03-08 0025.csv");
  EXPECT_EQ(draftsFileName("Spring/Summer: offer?", t),
            "Pemberlox email drafts - SpringSummer offer 2025-03-08 0025.csv");
  // A name of refused characters alone cleans to nothing, which leaves two spaces before the date.
  EXPECT_EQ(draftsFileName("???", t), "Pemberlox email drafts -  2025-03-08 0025.csv");
}

}  // namespace
}  // namespace pemberlox
