#include <array>
#include <set>

#include <gtest/gtest.h>

#include "monitor/core/device_kinds.h"

namespace mon {
namespace {

// driving, drivingWithSpeed, topRows, distanceKeys, profileKey
using Flags = std::array<bool, 5>;

struct KindCase {
  int reportWords;
  DeviceKind kind;
  Flags flags;
};

// The kind follows from the report size; what the loop, the receiver and the page read of it.
TEST(DeviceKinds, TheReportSizeChoosesTheRow) {
  const KindCase cases[] = {
      {kChargerReportWords, DeviceKind::Vkr, {false, false, false, true, true}},
      {76, DeviceKind::KdxLaden, {false, false, false, true, false}},
      {25, DeviceKind::KdxFahren, {true, false, false, true, false}},
      {24, DeviceKind::KdxFahralt, {true, true, false, true, false}},
      {14, DeviceKind::Ztr, {true, true, true, true, false}},
      {10, DeviceKind::Generic, {false, false, false, false, false}},
      {kMaxReportWords - 1, DeviceKind::Generic, {false, false, false, false, false}},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.reportWords);
    ASSERT_EQ(DeviceKindOf(c.reportWords), c.kind);
    const DeviceKindRow& row = DeviceKindRowOf(c.kind);
    EXPECT_EQ(row.kind, c.kind);
    const Flags flags = {row.driving, row.drivingWithSpeed, row.topRows, row.distanceKeys,
                         row.profileKey};
    EXPECT_EQ(flags, c.flags);
    // Every kind with a page has its key labels and a help.
    EXPECT_NE(row.f1.text, nullptr);
    EXPECT_NE(row.f10.text, nullptr);
    EXPECT_NE((row.statusContext != nullptr), (row.helpTopic != nullptr));
  }
}

TEST(DeviceKinds, NoReportNoPage) {
  for (int words : {0, -1, kMaxReportWords + 1}) {
    SCOPED_TRACE(words);
    EXPECT_EQ(DeviceKindOf(words), DeviceKind::None);
  }
  const DeviceKindRow& none = DeviceKindRowOf(DeviceKind::None);
  EXPECT_EQ(none.f1.text, nullptr);
  EXPECT_EQ(none.statusContext, nullptr);
  EXPECT_EQ(none.helpTopic, nullptr);
}

// Two rows of one size would leave the second unreachable.
TEST(DeviceKinds, EachSizeHasOneRow) {
  std::set<int> sizes;
  for (const DeviceKindRow& row : DeviceKindRows()) {
    EXPECT_TRUE(sizes.insert(row.reportWords).second) << row.reportWords;
  }
}

}  // namespace
}  // namespace mon
