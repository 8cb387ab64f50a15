/*
 * Checks how lines of a tag file become marks in the tag table and entries in the banner, and how
 * the last selection is written out again. The TagLine and BannerPicture tests call the text
 * helpers alone; the TagFile tests run ReadTagFile on a written file and inspect the session.
 * Marks and entries are separate state: reading rebuilds the entries but adds to the marks. Slots
 * and banner entries are both addressed by number, entries from 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "marking_test_support.h"
#include "monitor/screens/banner_entries.h"
#include "monitor/screens/tag_file.h"
#include "page_test_support.h"

namespace mon {
namespace {

// VKR slots used below.
constexpr int kUBatt = 7;  // "####.##"
constexpr int kIBatt = 8;  // "#####.###"
constexpr int kTEnd = 10;  // "###.##"
// The name is given to the slot in the fixture's SetUp, so a KMH line finds it only in tests built
// on TagFile.
constexpr int kPSek = 4;   // renamed KMH for the speed bar

struct SplitCase {
  std::string line, name, parameter;
};

// The first colon splits the line, and later ones stay in the parameter. The name loses trailing
// blanks and is put in upper case, including the byte 0x81, which becomes 0x9A; the parameter
// keeps its case and is cut to 13 characters.
TEST(TagLine, SplitsNameAndParameter) {
  const SplitCase cases[] = {
      {"U_BATT", "U_BATT", ""},
      {"kmh:bar", "KMH", "bar"},
      {"I_BATT:BAR -100 50", "I_BATT", "BAR -100 50"},
      {"ABSCH_Nr", "ABSCH_NR", ""},
      {"U_BATT:#####.########", "U_BATT", "#####.#######"},
      {"t_k\x81hl  :bar:x", "T_K\x9AHL", "bar:x"},
      {":####", "", "####"},
      {"U_BATT:", "U_BATT", ""},
  };
  for (const SplitCase& c : cases) {
    const TagLine t = SplitTagLine(c.line);
    EXPECT_EQ(t.name, c.name) << c.line;
    EXPECT_EQ(t.parameter, c.parameter) << c.line;
  }
}

struct LimitCase {
  std::string text;
  bool ok;
  int value;
  // Position after the call, checked for failures too, since a rejected number is still consumed.
  size_t end;
};

// Characters before the number are skipped, then digits and signs are taken as one run. "1-2" is
// therefore a single bad run ending at 7, not two numbers, and 32768 fails for not fitting 16
// bits. In "BARx12y" the run ends at 6, before the y.
TEST(TagLine, BarLimitsAreSixteenBitRuns) {
  const LimitCase cases[] = {
      {"BAR -100 50", true, -100, 8},   {"BAR", false, 0, 3},
      {"BAR 32767", true, 32767, 9},    {"BAR 32768", false, 0, 9},
      {"BAR -32768", true, -32768, 10}, {"BAR +7", true, 7, 6},
      {"BAR -", false, 0, 5},           {"BAR 1-2", false, 0, 7},
      {"BARx12y", true, 12, 6},
  };
  for (const LimitCase& c : cases) {
    size_t pos = 0;
    int16_t v = 0;
    EXPECT_EQ(NextBarLimit(c.text, pos, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
    EXPECT_EQ(pos, c.end) << c.text;
  }
}

TEST(TagLine, ScaleLinesOfTheDefaultRanges) {
  // The low limit is at index 0 and the high one at index 60, so 10 of 120 is 5 cells. The label
  // 12 starts at 60 and fills the last two of the 62 cells.
  EXPECT_EQ(ScaleLine(0, 120), "0----1----2----3----4----5----6----7----8----9----10---11---12");
  // Here a digit counts hundreds and a tick stands every 20: 100 of 240 falls on index 25.
  EXPECT_EQ(ScaleLine(0, 240), "0----|----|----|----|----1----|----|----|----|----2----|----|-");
  EXPECT_EQ(ScaleLine(0, 100), "0-----1-----2-----3-----4-----5-----6-----7-----8-----9-----10");
}

TEST(TagLine, TicksAndLabelsOutsideTheScaleAreLeftOut) {
  // Labels 16..20 would need digits beyond F: their places keep the ticks.
  const std::string wide = ScaleLine(0, 2000);
  // Must stop the test on failure, because the index and substr calls below need the full length.
  ASSERT_EQ(wide.size(), 62u);
  EXPECT_EQ(wide.substr(0, 7), "0|-1|-2");
  // 1500 of 2000 falls on index 45 and is written as the one digit F, whereas the 0 to 120 line
  // writes 10 to 12 with two digits.
  EXPECT_EQ(wide[45], 'F');
  EXPECT_EQ(wide.substr(46), "|-||-||-||-||-|-");
  // Limits off the steps: the label of 0 would fall before the first cell.
  const std::string off = ScaleLine(5, 45);
  ASSERT_EQ(off.size(), 62u);
  // 10 is 5 above the low limit of a range of 40, so its label falls at 5 * 60 / 40 = 7.5, cut to
  // index 7.
  EXPECT_EQ(off.substr(0, 9), "|------1-");
  // Negative labels have no digit.
  const std::string negative = ScaleLine(-100, -50);
  EXPECT_EQ(negative.find_first_not_of("-|"), std::string::npos) << negative;
  EXPECT_EQ(negative[0], '|');
  EXPECT_EQ(negative.substr(59), "-|-");
}

struct PictureCase {
  std::string picture, banner;
};

// Blanks in front bring the point to index 7, so values in the banner line up: "####.##" gets
// three. Decimals beyond three are dropped, a picture without a point is padded to seven
// characters, and one that is already longer gets no blanks but is cut at 13.
TEST(BannerEntries, BannerPictureMovesThePoint) {
  // clang-format off
  const PictureCase cases[] = {
      {"####.##", "   ####.##"},       {"#####.###", "  #####.###"},   {"######", " ######"},
      {"#######.#", "#######.#"},      {"#####.####", "  #####.###"},  {"#####.######", "  #####.###"},
      {"#", "      #"},                {".#", "       .#"},            {"##############", "#############"},
      {"########", "########"},
  };
  // clang-format on
  for (const PictureCase& c : cases) EXPECT_EQ(BannerPicture(c.picture), c.banner) << c.picture;
}

using marktest::MarkedSlots;

class TagFile : public marktest::MarkingTest {
 protected:
  void SetUp() override {
    MarkingTest::SetUp();
    ActiveSlot(session.tags, kPSek).name = "KMH";
  }
  // Overwrites the same file on each call, so a test can read one text after another into the same
  // session.
  bool Read(const std::string& text, bool bannerOn = true) {
    WriteFile("T.TAG", text);
    return ReadTagFile(session.banner, ActiveLinkProfile(session.tags), "C:\\T.TAG", bannerOn);
  }
};

struct EntryCase {
  std::string line;
  int slot;
  std::string picture;
  bool bar;
  // Limits after adjustment, which can differ from the numbers in the line.
  int low, high;        // scale limits
  int lowEnd, highEnd;  // bar ends
  bool wide;
};

// Zero inside the given limits makes the scale run from 0 to the larger magnitude, so -100 50
// gives 0 to 100, and -32768 5 stops at 32767. The low bar end lies one sixtieth of the range
// lower: 0 - 240 / 60 = -4. Equal limits switch the bar off, and U_BATT gets none at all. A
// picture given in the line is used without the banner's padding.
TEST_F(TagFile, LineGivesOneEntry) {
  const EntryCase cases[] = {
      {"U_BATT", kUBatt, "   ####.##", false, 0, 0, 0, 0, false},
      {"kmh:bar", kPSek, " ######", true, 0, 120, -2, 120, false},
      {"I_BATT:BAR -100 50", kIBatt, "  #####.###", true, 0, 100, -1, 100, false},
      {"I_BATT:BAR x", kIBatt, "  #####.###", true, 0, 240, -4, 240, false},
      {"I_BATT:BAR -20 -10", kIBatt, "  #####.###", true, -20, -10, -20, -10, false},
      {"T_END:BAR", kTEnd, "    ###.##", true, 0, 120, -2, 120, false},
      {"T_END:bar 20 80", kTEnd, "    ###.##", true, 20, 80, 19, 80, false},
      {"I_BATT:BAR -32768 5", kIBatt, "  #####.###", true, 0, 32767, -546, 32767, false},
      {"I_BATT:BAR -32768 -1", kIBatt, "  #####.###", true, -32768, -1, -32768, -1, false},
      {"T_END:BAR 50 50", kTEnd, "    ###.##", false, 50, 50, 0, 0, false},
      {"U_BATT:BAR 0 50", kUBatt, "   ####.##", false, 0, 50, 0, 0, false},
      {"U_BATT:##.#", kUBatt, "##.#", false, 0, 0, 0, 0, false},
      {"U_BATT:#####.########", kUBatt, "#####.#######", false, 0, 0, 0, 0, true},
      {"u_batt  ", kUBatt, "   ####.##", false, 0, 0, 0, 0, false},
  };
  for (const EntryCase& c : cases) {
    session.banner = BannerEntries{};
    // Cleared by hand because reading never removes a mark; one left by an earlier line for the
    // same slot would hide a failure.
    ActiveSlot(session.tags, c.slot).marked = 0;
    ASSERT_TRUE(Read(c.line + "\r\n")) << c.line;
    EXPECT_EQ(ActiveSlot(session.tags, c.slot).marked, 1) << c.line;
    ASSERT_EQ(session.banner.count, 1) << c.line;
    const BannerEntry& e = BannerEntryAt(session.banner, 1);
    EXPECT_EQ(e.slot, c.slot) << c.line;
    EXPECT_EQ(e.bannerPicture, c.picture) << c.line;
    EXPECT_EQ(e.barFlag, c.bar) << c.line;
    EXPECT_EQ(e.lastDrawnValue, 0) << c.line;
    EXPECT_EQ(session.banner.widePicture, c.wide) << c.line;
    // The search is case-sensitive, so lines with a small "bar" have their limits checked through
    // the bar ends and scale line below.
    if (c.line.find(':') != std::string::npos && c.line.find("AR") != std::string::npos) {
      EXPECT_EQ(e.scaleLowLimit, c.low) << c.line;
      EXPECT_EQ(e.scaleHighLimit, c.high) << c.line;
    }
    if (!c.bar) continue;
    EXPECT_EQ(e.barLowEnd, c.lowEnd) << c.line;
    EXPECT_EQ(e.barHighEnd, c.highEnd) << c.line;
    EXPECT_EQ(e.scaleLine, ScaleLine(c.low, c.high)) << c.line;
  }
}

TEST_F(TagFile, UnknownNamesAndBlankLinesMarkNothing) {
  ASSERT_TRUE(Read("ABSCH_Nr\r\n\r\n  \r\nNOSUCH:BAR\r\n"));
  EXPECT_TRUE(MarkedSlots(session).empty());
  EXPECT_EQ(session.banner.count, 0);
}

// Slots 2 to 17 are 16 tags, but the banner holds 15 entries. The last one loses its entry and
// keeps its mark, so entry n belongs to slot n + 1.
TEST_F(TagFile, SixteenthTagIsMarkedWithoutAnEntry) {
  std::string text;
  for (int s = 2; s <= 17; ++s) text += ActiveSlot(session.tags, s).name + "\r\n";
  ASSERT_TRUE(Read(text));
  EXPECT_EQ(MarkedSlots(session).size(), 16u);
  EXPECT_EQ(session.banner.count, 15);
  for (int n = 1; n <= 15; ++n) EXPECT_EQ(BannerEntryAt(session.banner, n).slot, n + 1);
  EXPECT_EQ(ActiveSlot(session.tags, 17).marked, 1);
}

TEST_F(TagFile, WithoutBannerOnlyMarks) {
  ASSERT_TRUE(Read("U_BATT\nT_END:BAR\n", false));
  // Slots come back in table order, not in the order of the lines.
  EXPECT_EQ(MarkedSlots(session), (std::vector<int>{kUBatt, kTEnd}));
  EXPECT_EQ(session.banner.count, 0);
}

TEST_F(TagFile, ReadingRebuildsEntriesAndKeepsMarks) {
  ASSERT_TRUE(Read("U_BATT:#####.#######\nT_END\n"));
  ASSERT_TRUE(session.banner.widePicture);
  ASSERT_TRUE(Read("I_BATT\n"));
  EXPECT_EQ(session.banner.count, 1);
  EXPECT_EQ(BannerEntryAt(session.banner, 1).slot, kIBatt);
  EXPECT_FALSE(session.banner.widePicture);
  EXPECT_EQ(MarkedSlots(session), (std::vector<int>{kUBatt, kIBatt, kTEnd}));
}

TEST_F(TagFile, MissingFileMarksNothing) {
  // A stale count shows that the entries are cleared even when the file can't be opened.
  session.banner.count = 2;
  EXPECT_FALSE(ReadTagFile(session.banner, ActiveLinkProfile(session.tags), "C:\\NONE.TAG", true));
  EXPECT_EQ(session.banner.count, 0);
  EXPECT_TRUE(MarkedSlots(session).empty());
}

TEST_F(TagFile, LastTagFileListsEntriesThenOtherMarks) {
  ActiveSlot(session.tags, 2).marked = 1;
  ActiveSlot(session.tags, kTEnd).marked = 1;
  ActiveSlot(session.tags, kUBatt).marked = 1;
  ActiveSlot(session.tags, kIBatt).marked = 1;
  AddBannerEntry(session.banner, ActiveLinkProfile(session.tags), kTEnd);
  AddBannerEntry(session.banner, ActiveLinkProfile(session.tags), kUBatt);
  ASSERT_TRUE(WriteLastTagFile(session));
  // Entries come first in banner order, T_END before U_BATT, which preserves their places on
  // reading back. The tags that are just marked follow in slot order, 2 and then 8.
  EXPECT_EQ(ReadFile("LASTTAG.TAG"), "T_END\r\nU_BATT\r\nERRBITS\r\nI_BATT\r\n");

  // Read back, it gives the same marks and entries.
  session.tags = TagTableState{};
  session.banner = BannerEntries{};
  ASSERT_TRUE(ReadTagFile(session.banner, ActiveLinkProfile(session.tags), "LASTTAG.TAG", true));
  EXPECT_EQ(MarkedSlots(session), (std::vector<int>{2, kUBatt, kIBatt, kTEnd}));
  // Two entries became four, since reading with the banner on gives the tags that were only marked
  // an entry as well.
  EXPECT_EQ(session.banner.count, 4);
  EXPECT_EQ(BannerEntryAt(session.banner, 1).slot, kTEnd);
}

// With nothing marked the file is still written, but empty, so an earlier selection can't come
// back.
TEST_F(TagFile, LastTagFileReplacesTheOldOne) {
  WriteFile("LASTTAG.TAG", "OLD\r\nLINES\r\n");
  ASSERT_TRUE(WriteLastTagFile(session));
  EXPECT_EQ(ReadFile("LASTTAG.TAG"), "");
}

}  // namespace
}  // namespace mon
