/*
 * Draws tags through ShowTag and reads screen cells back, to check the value text, the bar beside
 * it and what stays untouched. The bar tests first set the receiver state in the session, then
 * fill the row with x, then draw, so a bar one cell too long or too short shows against the x
 * cells. Expected bars are built as strings by Cells and TickCells and compared with exact column
 * ranges. The session and the screen carry state from one step to the next, so flags and the fill
 * must be in place before ShowTag runs.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "monitor/screens/tag_display.h"
#include "page_test_support.h"

namespace mon {
namespace {

constexpr char kFull = '\xDB';
// A half cell ends a bar that has an odd number of half steps: kHalfRight closes one growing to
// the right, kHalfLeft one growing to the left.
constexpr char kHalfLeft = '\xDE';
constexpr char kHalfRight = '\xDD';

struct Run {
  int from, to;  // cells, 1-based, inclusive
  char ch;
};

// A bar of `width` cells: blanks (or `fill`) except the runs.
std::string Cells(int width, std::initializer_list<Run> runs, char fill = ' ') {
  std::string s(width, fill);
  // Runs are applied in order, so a later one overwrites an earlier one. Cell numbers are not
  // checked against the width, so they must stay within 1 to width.
  for (const Run& r : runs)
    for (int i = r.from; i <= r.to; ++i) s[i - 1] = r.ch;
  return s;
}

// Row and column are cut to a byte without a check, so a case must stay within 0 to 255; 256 would
// turn into row 0.
TagRecord Tag(const char* name, int row, int column, const char* picture, double value) {
  TagRecord t;
  t.name = name;
  t.row = static_cast<uint8_t>(row);
  t.column = static_cast<uint8_t>(column);
  t.picture = picture;
  t.value = value;
  t.order = 1;
  return t;
}

class TagDisplay : public pagetest::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    // Starts from default values because some tests set busyCounter or dayDistanceBase, and a
    // leftover would suppress bars or shorten distances in the others.
    session.loopDisplay = LoopDisplayState{};
  }
  // The centred bars need just the first flag, while the tick bar needs both, so the argument
  // decides whether T_END gets its bar.
  void Drive(bool withSpeed) {
    session.receiver.driving = true;
    session.receiver.drivingWithSpeed = withSpeed;
  }
  // Marks a row so that cells left alone can be told from written blanks.
  static void Scribble(int row) {
    for (int col = 1; col <= host::kScreenCols; ++col) Scr().Put(col, row, {'x', 7});
  }
};

struct CentredCase {
  // Becomes the last part of the test's name, so it must be unique within its suite and hold only
  // letters, digits and underscores.
  const char* name;
  double value;
  std::string cells;
};

class CentredBar : public TagDisplay, public ::testing::WithParamInterface<CentredCase> {};

TEST_P(CentredBar, DriveCurrentBarAtColumn36) {
  Drive(false);
  Scribble(8);
  // The nine-character picture covers columns 14 to 22, well short of the bar at 36, so value and
  // bar can't overwrite each other.
  ShowTag(session, Tag("I_BATT", 8, 14, "#####.###", GetParam().value));
  EXPECT_EQ(RowText(8, 36, 78), GetParam().cells);
  EXPECT_EQ(RowText(8, 79, 80), "xx");  // exactly 43 cells
}

// Zero is cell 22, the middle of 43, and lengths go in half cells. 100 gives eight full cells and
// a half one, 17 half steps; -100 mirrors that from cell 21 downwards. 240 gives 41 half steps and
// still fits, but 250 already puts the arrow in cell 43. A value as small as 3 shows a half cell
// instead of the zero dash.
INSTANTIATE_TEST_SUITE_P(
    Bars, CentredBar,
    ::testing::Values(
        CentredCase{"zero", 0, Cells(43, {{22, 22, '-'}})},
        CentredCase{"plus_100", 100, Cells(43, {{22, 29, kFull}, {30, 30, kHalfRight}})},
        CentredCase{"minus_100", -100, Cells(43, {{14, 21, kFull}, {13, 13, kHalfLeft}})},
        CentredCase{"above_range", 300, Cells(43, {{22, 42, kFull}, {43, 43, '>'}})},
        CentredCase{"below_range", -400, Cells(43, {{1, 1, '<'}, {2, 21, kFull}})},
        CentredCase{"near_top", 240, Cells(43, {{22, 41, kFull}, {42, 42, kHalfRight}})},
        CentredCase{"top_is_overflow", 250, Cells(43, {{22, 42, kFull}, {43, 43, '>'}})},
        CentredCase{"small_step_right", 3, Cells(43, {{22, 22, kHalfRight}})}),
    [](const auto& info) { return std::string(info.param.name); });

// The other drive values share the bar; the banner calls the drawer with its own limits.
TEST_F(TagDisplay, CentredBarForEveryDriveValueAndOwnLimits) {
  Drive(false);
  for (const char* name : {"FAHRPEDAL", "I_MOTOR_SOLL", "I_MOTOR_IST", "DAMPFRAD"}) {
    // Filled again for each name, otherwise the bar left by the name before would pass the check
    // for one that draws nothing.
    Scribble(5);
    ShowTag(session, Tag(name, 5, 2, "####", 100));
    EXPECT_EQ(RowText(5, 36, 78), Cells(43, {{22, 29, kFull}, {30, 30, kHalfRight}})) << name;
  }
  // With limits 0 and 100 the zero point is the first cell, not the middle, so 50 covers four and
  // a half of the ten cells, growing from the left edge.
  DrawCentredBar(1, 12, 10, 0, 100, 50);
  EXPECT_EQ(RowText(12, 1, 10), Cells(10, {{1, 4, kFull}, {5, 5, kHalfRight}}));
}

struct TickCase {
  const char* name;
  double value;
  // Covers the 33 cells in columns 43 to 75; the start character in column 42 is the same for
  // every case and is checked apart.
  std::string cells;  // after the start character
};

class TickBar : public TagDisplay, public ::testing::WithParamInterface<TickCase> {};

TEST_P(TickBar, PowerStageTemperatureAtColumn42) {
  Drive(true);
  Scribble(3);
  ShowTag(session, Tag("T_END", 3, 20, "###.##", GetParam().value));
  EXPECT_EQ(RowText(3, 42, 42), "\xC6");
  EXPECT_EQ(RowText(3, 43, 75), GetParam().cells);
  EXPECT_EQ(RowText(3, 76, 76), "x");
}

// Cells 1, 6, 11, ... 31 carry the tick variants.
std::string TickCells(char plain, char tick, std::initializer_list<Run> runs = {}) {
  std::string s = Cells(33, runs, plain);
  // A tick replaces just a cell that still holds the plain character, so a run laid over a tick
  // position keeps its own character.
  for (int i = 1; i <= 33; i += 5)
    if (s[i - 1] == plain) s[i - 1] = tick;
  return s;
}

// From 40 to 106 there are 66 units on 33 cells, two for each cell. So 74, which is 34 above the
// bottom, fills cells 1 to 17 and puts the partial character in cell 18. At 40 the first cell has
// a character of its own, which a value below the range doesn't get.
INSTANTIATE_TEST_SUITE_P(Bars, TickBar,
                         ::testing::Values(TickCase{"at_top", 106,
                                                    TickCells('\xCF', '\xD8', {{33, 33, '>'}})},
                                           TickCase{"at_bottom", 40,
                                                    Cells(33,
                                                          {{1, 1, '\xB5'},
                                                           {6, 6, '\xB4'},
                                                           {11, 11, '\xB4'},
                                                           {16, 16, '\xB4'},
                                                           {21, 21, '\xB4'},
                                                           {26, 26, '\xB4'},
                                                           {31, 31, '\xB4'}},
                                                          '\xD9')},
                                           TickCase{"below_range", 0, TickCells('\xD9', '\xB4')},
                                           TickCase{"half_step", 74,
                                                    Cells(33,
                                                          {{1, 1, '\xD8'},
                                                           {2, 5, '\xCF'},
                                                           {6, 6, '\xD8'},
                                                           {7, 10, '\xCF'},
                                                           {11, 11, '\xD8'},
                                                           {12, 15, '\xCF'},
                                                           {16, 16, '\xD8'},
                                                           {17, 17, '\xCF'},
                                                           {18, 18, '\xBE'},
                                                           {21, 21, '\xB4'},
                                                           {26, 26, '\xB4'},
                                                           {31, 31, '\xB4'}},
                                                          '\xD9')}),
                         [](const auto& info) { return std::string(info.param.name); });

// One state in which the bar must stay away although the value is still shown.
struct NoBarCase {
  const char* name;
  bool barsOn;
  bool driving;
  bool withSpeed;
  uint8_t busy;
  const char* tag;
};

class NoBar : public TagDisplay, public ::testing::WithParamInterface<NoBarCase> {};

TEST_P(NoBar, OnlyTheValueIsWritten) {
  const NoBarCase& c = GetParam();
  session.settings.barsOn = c.barsOn;
  session.receiver.driving = c.driving;
  session.receiver.drivingWithSpeed = c.withSpeed;
  session.loopDisplay.busyCounter = c.busy;
  Scribble(8);
  // The five-character picture ends in column 18, so the x cells from 19 to 80, 62 of them, prove
  // that no part of a bar was drawn.
  ShowTag(session, Tag(c.tag, 8, 14, "#####", 100));
  EXPECT_EQ(RowText(8, 14, 18), "  100");
  EXPECT_EQ(RowText(8, 19, 80), std::string(62, 'x'));
}

// I_BATT and T_END normally have bars, so each of their cases switches off one thing the bar
// depends on: the option, driving, an empty backlog or, for T_END, the speed flag. U_BATT has no
// bar even with everything on.
INSTANTIATE_TEST_SUITE_P(
    Bars, NoBar,
    ::testing::Values(NoBarCase{"nobar_option", false, true, true, 0, "I_BATT"},
                      NoBarCase{"charger_page", true, false, false, 0, "I_BATT"},
                      NoBarCase{"backlog", true, true, true, 1, "I_BATT"},
                      NoBarCase{"backlog_tick", true, true, true, 2, "T_END"},
                      NoBarCase{"tick_needs_speed", true, true, false, 0, "T_END"},
                      NoBarCase{"other_tag", true, true, true, 0, "U_BATT"}),
    [](const auto& info) { return std::string(info.param.name); });

struct KmzCase {
  const char* name;
  const char* tag;
  double base;
  const char* shown;
};

class TripDistance : public TagDisplay, public ::testing::WithParamInterface<KmzCase> {};

TEST_P(TripDistance, KmzLessTheDayBase) {
  session.loopDisplay.dayDistanceBase = GetParam().base;
  ShowTag(session, Tag(GetParam().tag, 4, 10, "#####.#", 1234.5));
  EXPECT_EQ(RowText(4, 10, 16), GetParam().shown);
}

// With base 1200 the distance shown is 1234.5 - 1200 = 34.5. A negative base is not subtracted,
// which would give 2434.5, but leaves the total as it is. KMH shows that the base applies to KMZ
// and not to another tag.
INSTANTIATE_TEST_SUITE_P(Values, TripDistance,
                         ::testing::Values(KmzCase{"no_base", "KMZ", 0, " 1234.5"},
                                           KmzCase{"trip", "KMZ", 1200, "   34.5"},
                                           KmzCase{"total_kept", "KMZ", -1200, " 1234.5"},
                                           KmzCase{"other_tag", "KMH", 1200, " 1234.5"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The value is rounded to the picture's two decimals, 26.456 to 26.46, and right-aligned in seven
// cells. Column 41 keeps attribute 7, so the colour ends with the field.
TEST_F(TagDisplay, ValueInTheCurrentAttributeAtItsCell) {
  Scr().SetAttr(0x2F);
  ShowTag(session, Tag("U_BATT", 8, 34, "####.##", 26.456));
  EXPECT_EQ(RowText(8, 34, 40), "  26.46");
  EXPECT_EQ(AttrAt(34, 8), 0x2F);
  EXPECT_EQ(AttrAt(40, 8), 0x2F);
  EXPECT_EQ(AttrAt(41, 8), 7);
}

TEST_F(TagDisplay, BitPictureRunsBecomeColumnsSixApart) {
  for (int row = 10; row <= 15; ++row) Scribble(row);
  // 0xA5 is 1010 0101, highest bit first. The first four digits go down rows 10 to 13 in column
  // 20, the next four down the same rows in column 26.
  ShowTag(session, Tag("ERRBITS", 10, 20, "bbbb.bbbb", 0xA5));
  const char* first = "1010";
  const char* second = "0101";
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(RowText(10 + i, 20, 20), std::string(1, first[i])) << i;
    EXPECT_EQ(RowText(10 + i, 26, 26), std::string(1, second[i])) << i;
    EXPECT_EQ(RowText(10 + i, 21, 25), "xxxxx") << i;
  }
  EXPECT_EQ(RowText(14, 20, 26), "xxxxxxx");  // the dot writes nothing
}

TEST_F(TagDisplay, TagOutsideTheTextAreaWritesNothing) {
  // The whole screen is compared, because a wrongly clipped tag could write anywhere and not just
  // near its own position.
  const auto before = Snap();
  ShowTag(session, Tag("U_BATT", 0, 0, "####.##", 1));
  ShowTag(session, Tag("U_BATT", 26, 5, "####.##", 1));
  EXPECT_TRUE(Snap() == before);
}

}  // namespace
}  // namespace mon
