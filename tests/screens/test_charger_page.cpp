#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "monitor/core/profiles.h"
#include "monitor/screens/charger_page.h"
#include "page_test_support.h"

namespace mon {
namespace {

class ChargerPage : public pagetest::PageTest {};

// The golden screens hold every row of the four pages; they are drawn in the default
// attribute, so this shows that the frame takes the caller's and has none of its own.
TEST_F(ChargerPage, FrameIsWrittenInTheCallersAttribute) {
  for (int profile : {kVkrProfile, kMorvProfile}) {
    session.tags.activeProfile = static_cast<int16_t>(profile);
    Scr().SetAttr(0x1E);
    DrawChargerFrame(session, kVersionText);
    for (auto [col, row] : {std::pair{1, 1}, {40, 10}, {79, 17}, {74, 20}, {72, 25}})
      EXPECT_EQ(AttrAt(col, row), 0x1E) << "profile " << profile << " " << col << "," << row;
  }
}

TEST_F(ChargerPage, TitleCarriesPortAndVersionUpToColumn66) {
  session.settings.english = true;
  session.settings.comPort = 2;
  const std::string version = "2.44E, Tarvo Elektronik";
  ASSERT_EQ(version.size(), 23u);
  DrawChargerFrame(session, version);
  EXPECT_EQ(RowText(2, 1, 66), "\xB3 VKR  - monitor program on COM2:  Version " + version);
  EXPECT_EQ(RowText(2, 67, 78), std::string(12, ' '));
  EXPECT_EQ(RowText(2, 79, 80), "\xB3 ");
}

TEST_F(ChargerPage, OverlongVersionKeepsTheTitleBorder) {
  DrawChargerFrame(session, std::string(60, 'V'));
  EXPECT_EQ(RowText(2, 78, 80), "V\xB3 ");
  EXPECT_EQ(RowText(3, 1, 1), "\xC3");  // nothing wrapped into row 3
}

TEST_F(ChargerPage, LastRowDoesNotScroll) {
  session.settings.english = true;
  DrawChargerFrame(session, kVersionText);
  EXPECT_EQ(RowText(1, 1, 1), "\xDA");
  EXPECT_EQ(Scr().CursorRow(), 25);
  EXPECT_EQ(Scr().CursorCol(), 79);  // behind "to quit"
}

TEST_F(ChargerPage, ValueCellsOfTheShippedProfilesFallIntoTheFrame) {
  // Every shown tag of both profiles starts on a blank cell of its own frame.
  for (int profile : {kVkrProfile, kMorvProfile}) {
    session.tags.activeProfile = static_cast<int16_t>(profile);
    DrawChargerFrame(session, kVersionText);
    const LinkProfile& p = Profile(session.tags, profile);
    for (int slot = 1; slot <= p.tagCount; ++slot) {
      const TagRecord& tag = p.table[slot];
      if (tag.row == 0) continue;
      const int width = static_cast<int>(tag.picture.size());
      EXPECT_EQ(RowText(tag.row, tag.column, tag.column + width - 1), std::string(width, ' '))
          << "profile " << profile << " " << tag.name;
    }
  }
}

struct FrameCase {
  int drawn;
  bool framed;
};

class ChargerFrames : public pagetest::PageTest, public ::testing::WithParamInterface<FrameCase> {};

// Drawing is all the frame does: which profile the receiver keeps to is not its business.
TEST_P(ChargerFrames, DrawTheFrameOfTheActiveProfileAndLockNothing) {
  const FrameCase& c = GetParam();
  Scr().Write("old text");
  session.receiver.nextProfile = 7;
  session.tags.activeProfile = static_cast<int16_t>(c.drawn);
  DrawChargerFrame(session, kVersionText);
  EXPECT_EQ(session.tags.lockedProfile, 0);
  EXPECT_EQ(session.receiver.nextProfile, 7);
  if (c.framed) {
    EXPECT_EQ(RowText(1, 1, 1), "\xDA");
  } else {
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(Trimmed(row), "") << "row " << row;
  }
}

INSTANTIATE_TEST_SUITE_P(Page, ChargerFrames,
                         ::testing::Values(FrameCase{1, true}, FrameCase{2, true},
                                           FrameCase{3, false}, FrameCase{0, false}));

}  // namespace
}  // namespace mon
