/*
 * Checks the big five-line lettering of the banner: the glyph of each byte value, where
 * DrawBannerText places a text, and how DrawBannerPage lays out digit and bar entries. The fixture
 * first fills the whole screen with a marker character, so a test can see which cells were written
 * as well as what they hold. Expected glyphs come from a font table typed out here, while expected
 * lines of text are joined from GlyphOf, so the placement tests rely on the glyph test. Page tests
 * add entries to session.banner and set values in the active tag table before they draw.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "monitor/screens/banner.h"
#include "monitor/screens/banner_entries.h"
#include "monitor/screens/tag_display.h"
#include "page_test_support.h"
#include "toolkit/string_helpers.h"

namespace mon {
namespace {

// Written takes a cell holding this character for untouched, so no expected output may contain it.
// Blanks and the zero separators differ from it and count as written.
constexpr uint8_t kScribble = 'x';

// Glyph rows in the letters of the font table: F full, L lower, U upper, . blank.
std::string Cells(std::string_view letters, char centre = ' ') {
  std::string s;
  for (char c : letters) {
    switch (c) {
      case 'F': s += '\xDB'; break;
      case 'L': s += '\xDC'; break;
      case 'U': s += '\xDF'; break;
      // Just the diamond uses c: its centre cell shows the byte itself, so byte 1 is expected as a
      // diamond around character 1.
      case 'c': s += centre; break;
      default: s += ' ';
    }
  }
  return s;
}

class Banner : public pagetest::PageTest {
 protected:
  // Scribble comes last, so that whatever the base set-up leaves on the screen is covered too.
  void SetUp() override {
    PageTest::SetUp();
    session.banner = BannerEntries{};
    session.loopDisplay = LoopDisplayState{};
    Scribble();
  }
  static void Scribble() {
    for (int y = 1; y <= host::kScreenRows; ++y)
      for (int x = 1; x <= host::kScreenCols; ++x) Scr().Put(x, y, {kScribble, 7});
  }
  // Columns of the row that were written (not scribbled), as [first, last]; {0, 0} for none.
  static std::pair<int, int> Written(int row) {
    // Columns count from 1, which leaves 0 free to mean nothing found. Only the outermost written
    // cells are kept: text in columns 15 to 32 with a hole at 20 still gives {15, 32}, so contents
    // need their own RowText check.
    int first = 0, last = 0;
    for (int x = 1; x <= host::kScreenCols; ++x) {
      if (Scr().Get(x, row).ch == kScribble) continue;
      if (!first) first = x;
      last = x;
    }
    return {first, last};
  }
  static bool Untouched() {
    for (int y = 1; y <= host::kScreenRows; ++y)
      if (Written(y) != std::pair<int, int>{0, 0}) return false;
    return true;
  }
};

// One byte with its expected glyph, five rows of five letters to be read by Cells.
struct GlyphCase {
  uint8_t ch;
  std::array<const char*, 5> rows;
};

// The whole font, row by row as the font table gives it.
// clang-format off
constexpr GlyphCase kFont[] = {
      {'%', {"F..LU", "..LU.", ".LU..", "LU..L", "U...U"}},
      {'\'', {".UF..", ".U...", ".....", ".....", "....."}},
      {'(', {"..LU.", ".F...", ".F...", "..UL.", "....."}},
      {')', {".UL..", "...F.", "...F.", ".LU..", "....."}},
      {'-', {".....", ".....", "UUUUU", ".....", "....."}},
      {'.', {".....", ".....", ".....", ".FF..", "....."}},
      {'/', {"...LU", "..LU.", ".LU..", "LU...", "....."}},
      {'0', {"LUUUL", "F...F", "F...F", "ULLLU", "....."}},
      {'1', {".LF..", "..F..", "..F..", ".LFL.", "....."}},
      {'2', {"LUUUL", "...LU", ".LU..", "FLLLL", "....."}},
      {'3', {"LUUUL", "..LLU", "....F", "ULLLU", "....."}},
      {'4', {"..LF.", ".F.F.", "FLLFL", "...F.", "....."}},
      {'5', {"FUUUU", "FLLL.", "....F", "ULLLU", "....."}},
      {'6', {".LUU.", "FLLL.", "F...F", "ULLLU", "....."}},
      {'7', {"UUUUF", "...F.", "..F..", "..F..", "....."}},
      {'8', {"LUUUL", "ULLLU", "F...F", "ULLLU", "....."}},
      {'9', {"LUUUL", "F...F", ".UUUF", ".LLU.", "....."}},
      {':', {".....", ".FF..", ".....", ".FF..", "....."}},
      {'=', {".....", "LLLLL", "LLLLL", ".....", "....."}},
      {'A', {".LUL.", "F...F", "FUUUF", "F...F", "....."}},
      {'B', {"FUUUL", "FLLLU", "F...F", "FLLLU", "....."}},
      {'C', {"LUUUL", "F....", "F....", "ULLLU", "....."}},
      {'D', {"FUUUL", "F...F", "F...F", "FLLLU", "....."}},
      {'E', {"FUUUU", "FLLL.", "F....", "FLLLL", "....."}},
      {'F', {"FUUUU", "FLLL.", "F....", "F....", "....."}},
      {'G', {"LUUUL", "F....", "F..UF", "ULLLU", "....."}},
      {'H', {"F...F", "FLLLF", "F...F", "F...F", "....."}},
      {'I', {".UFU.", "..F..", "..F..", ".LFL.", "....."}},
      {'J', {"..UFU", "...F.", "...F.", "ULLU.", "....."}},
      {'K', {"F...F", "FLLU.", "FUUL.", "F...F", "....."}},
      {'L', {"F....", "F....", "F....", "FLLLL", "....."}},
      {'M', {"FL.LF", "F.F.F", "F...F", "F...F", "....."}},
      {'N', {"FL..F", "FUL.F", "F.ULF", "F..UF", "....."}},
      {'O', {"LUUUL", "F...F", "F...F", "ULLLU", "....."}},
      {'P', {"FUUUL", "FLLLU", "F....", "F....", "....."}},
      {'Q', {"LUUUL", "F...F", "F.L.F", "ULLUL", "....."}},
      {'R', {"FUUUL", "FLLLU", "F.UL.", "F...F", "....."}},
      {'S', {"LUUUL", "ULLL.", "....F", "ULLLU", "....."}},
      {'T', {"UUFUU", "..F..", "..F..", "..F..", "....."}},
      {'U', {"F...F", "F...F", "F...F", "ULLLU", "....."}},
      {'V', {"F...F", "F...F", "F...F", ".ULU.", "....."}},
      {'W', {"F...F", "F...F", "F.F.F", "ULULU", "....."}},
      {'X', {"F...F", ".ULU.", ".LUL.", "F...F", "....."}},
      {'Y', {"F...F", "UL.LU", "..F..", "..F..", "....."}},
      {'Z', {"FUUUU", ".UL..", "..UL.", "LLLLF", "....."}},
      {'[', {".FUU.", ".F...", ".F...", ".FLL.", "....."}},
      {']', {".UUF.", "...F.", "...F.", ".LLF.", "....."}},
      {'a', {".....", ".LLLL", "F...F", "ULLLF", "....."}},
      {'b', {"F....", "FLLL.", "F...F", "FLLLU", "....."}},
      {'c', {".....", ".LLLL", "F....", "ULLLL", "....."}},
      {'d', {"....F", ".LLLF", "F...F", "ULLLF", "....."}},
      {'e', {".....", ".LLL.", "FLLLF", "ULLLL", "....."}},
      {'f', {"..LUL", ".LFL.", "..F..", ".LFL.", "....."}},
      {'g', {".....", ".LLLL", "F...F", ".UUUF", ".LLLU"}},
      {'h', {"F....", "FLLL.", "F...F", "F...F", "....."}},
      {'i', {"..U..", "..F..", "..F..", ".LFL.", "....."}},
      {'j', {"...U.", "...F.", "...F.", "ULLU.", "....."}},
      {'k', {"F....", "F.LUU", "FF...", "F.ULL", "....."}},
      {'l', {".F...", ".F...", ".F...", ".ULU.", "....."}},
      {'m', {".....", "LL.L.", "F.F.F", "F.F.F", "....."}},
      {'n', {".....", "LLLL.", "F...F", "F...F", "....."}},
      {'o', {".....", ".LLL.", "F...F", "ULLLU", "....."}},
      {'p', {".....", "LLLL.", "F...F", "FUUU.", "F...."}},
      {'q', {".....", ".LLLL", "F...F", ".UUUF", "....F"}},
      {'r', {".....", ".L.L.", ".FU..", ".F...", "....."}},
      {'s', {".....", ".LLL.", "ULLL.", ".LLLU", "....."}},
      {'t', {".F...", "UFU..", ".F...", ".ULU.", "....."}},
      {'u', {".....", "L...L", "F...F", "ULLLU", "....."}},
      {'v', {".....", "L...L", "F...F", ".ULU.", "....."}},
      {'w', {".....", "L...L", "F.F.F", "ULULU", "....."}},
      {'x', {".....", "L...L", ".ULU.", "LU.UL", "....."}},
      {'y', {".....", "L...L", "F...F", ".UUUF", ".LLLU"}},
      {'z', {".....", "LLLLL", "..LU.", "LFLLL", "....."}},
      {'~', {".....", "LUL.L", "...U.", ".....", "....."}},
      {0xED, {"....L", "LUUFL", "FLU.F", "LUUU.", "....."}},
      {0xF8, {".LUL.", "..U..", ".....", ".....", "....."}},
};
// clang-format on
constexpr std::array<const char*, 5> kBlank = {".....", ".....", ".....", ".....", "....."};
constexpr std::array<const char*, 5> kDiamond = {"..F..", ".F.F.", "F.c.F", ".F.F.", "..F.."};

// Every byte: its font glyph, the blank glyph for space and 0xFF, the diamond for the rest.
TEST_F(Banner, EveryByteHasTheGlyphOfTheFontOrTheDiamond) {
  // Pins the size of the table. An entry missing both here and in the font would otherwise pass,
  // since the test would expect the diamond and get it.
  static_assert(std::size(kFont) == 76);
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never reach the limit.
  for (int b = 0; b < 256; ++b) {
    const uint8_t ch = static_cast<uint8_t>(b);
    const GlyphCase* font = nullptr;
    for (const GlyphCase& c : kFont)
      if (c.ch == ch) font = &c;
    const auto& rows = font ? font->rows : (ch == ' ' || ch == 0xFF) ? kBlank : kDiamond;
    const auto glyph = GlyphOf(ch);
    for (int r = 0; r < 5; ++r)
      EXPECT_EQ(glyph[r], Cells(rows[r], static_cast<char>(ch)))
          << "byte " << b << " row " << r + 1;
  }
}

// The text as the five lines of letter boxes, the last one a cell shorter.
std::array<std::string, 5> Block(std::string_view text) {
  // Each character adds six cells to a line, five of glyph and a zero separator, so three
  // characters give four lines of 18 and a last one of 17. The text must not be empty, as pop_back
  // needs something to remove.
  std::array<std::string, 5> lines;
  for (char c : text) {
    const auto glyph = GlyphOf(static_cast<uint8_t>(c));
    // The separator is built with a count because a C string literal would end at the zero and add
    // nothing.
    for (int r = 0; r < 5; ++r) lines[r] += glyph[r] + std::string(1, '\0');
  }
  lines[4].pop_back();
  return lines;
}

// One text and its expected place: top is the number of rows above the block, so glyph line i
// lands on row top + i.
struct TextCase {
  int top;
  std::string text;
  int column;
  size_t drawn;  // characters drawn
};

TEST_F(Banner, TextIsPlacedByItsLength) {
  // The starting column follows from six cells a character on 80 columns. Up to 11 characters fit
  // from column 15 (15 + 66 - 1 = 80), 12 need column 9 and 13 need column 3; a longer text is cut
  // to its first 13.
  const TextCase cases[] = {
      {0, "8g+", 15, 3},
      {5, "12345678901", 15, 11},
      {10, "123456789012", 9, 12},
      {15, "1234567890123", 3, 13},
      {20, "1234567890123", 3, 13},
      {0, "12345678901234567890", 3, 13},
  };
  for (const TextCase& c : cases) {
    Scribble();
    DrawBannerText(static_cast<int16_t>(c.top), c.text);
    const auto block = Block(c.text.substr(0, c.drawn));
    for (int i = 1; i <= 5; ++i) {
      const int row = c.top + i;
      // The fifth line lacks the separator after its last character: 13 characters take columns 3
      // to 80 on the first four lines and 3 to 79 on the fifth.
      const int width = static_cast<int>(c.drawn) * 6 - (i == 5 ? 1 : 0);
      EXPECT_EQ(Written(row), (std::pair<int, int>{c.column, c.column + width - 1}))
          << c.text << " row " << row;
      EXPECT_EQ(RowText(row, c.column, c.column + width - 1), block[i - 1])
          << c.text << " row " << row;
    }
    for (int row = 1; row <= 25; ++row) {
      if (row > c.top && row <= c.top + 5) continue;
      EXPECT_EQ(Written(row), (std::pair<int, int>{0, 0})) << c.text << " row " << row;
    }
  }
}

// The block fills rows 21 to 25, so its last separator would fall on the bottom right cell, where
// a write can move the cursor on and scroll the screen.
TEST_F(Banner, ThirteenCharactersAtTheBottomLeaveTheLastCellAlone) {
  DrawBannerText(20, "8888888888888");
  EXPECT_EQ(Scr().Get(80, 25).ch, kScribble);
  EXPECT_EQ(Scr().Get(80, 24).ch, 0);        // separator of line 4
  EXPECT_EQ(Scr().Get(79, 25).ch, ' ');      // last glyph cell; its separator is left out
  EXPECT_EQ(Scr().Get(1, 1).ch, kScribble);  // nothing scrolled
  // Row 21 must still hold the first line of the 8. After a scroll by one row it would hold the
  // second line, ULLLU.
  EXPECT_EQ(RowText(21, 3, 8), Cells("LUUUL") + std::string(1, '\0'));
}

TEST_F(Banner, TextOutsideTheRowsOrEmptyWritesNothing) {
  // The block needs rows top + 1 to top + 5 inside 1 to 25, so 0 to 20 are valid, and -1 and 21
  // are the nearest misses. The extremes catch a range check done in 16 bits, where 32767 + 5
  // would wrap to a negative row.
  for (int top : {-1, 21, -32768, 32767}) {
    DrawBannerText(static_cast<int16_t>(top), "123");
    EXPECT_TRUE(Untouched()) << top;
  }
  DrawBannerText(0, "");
  EXPECT_TRUE(Untouched());
}

TEST_F(Banner, TextUsesTheCurrentColours) {
  Scr().SetAttr(0x1E);
  DrawBannerText(0, "1");
  // The separator in column 20 takes the colour as well, while column 21 keeps the 7 from
  // Scribble.
  for (int x = 15; x <= 20; ++x) EXPECT_EQ(Scr().Get(x, 1).attr, 0x1E) << x;
  EXPECT_EQ(Scr().Get(21, 1).attr, 7);
}

// Entries on the active (VKR) table.
constexpr int kUBatt = 7;  // "####.##"
constexpr int kIBatt = 8;  // "#####.###"
constexpr int kTEnd = 10;  // "###.##"

// Returns a reference to the entry inside session.banner, so a caller can go on to change its
// fields. The result of AddBannerEntry is the entry number that BannerEntryAt takes.
BannerEntry& Add(ScreenSession& session, int slot) {
  return BannerEntryAt(session.banner,
                       AddBannerEntry(session.banner, ActiveLinkProfile(session.tags), slot));
}

BannerEntry& AddBar(ScreenSession& session, int slot, int16_t lowEnd, int16_t highEnd,
                    std::string scale) {
  BannerEntry& e = Add(session, slot);
  e.barFlag = true;
  e.barLowEnd = lowEnd;
  e.barHighEnd = highEnd;
  e.scaleLine = std::move(scale);
  return e;
}

TEST_F(Banner, DigitEntriesShowNameAndBigValue) {
  Add(session, kUBatt);
  Add(session, kTEnd);
  ActiveSlot(session.tags, kUBatt).value = 24.5;
  ActiveSlot(session.tags, kTEnd).value = 41;
  // Each entry takes five rows with its name on the third, so the names stand on rows 3 and 8 and
  // the values start on rows 1 and 6.
  DrawBannerPage(session, 0, 2);
  EXPECT_EQ(RowText(3, 2, 9), "U_BATT :");
  EXPECT_EQ(RowText(8, 2, 8), "T_END :");
  // The padded picture is written out instead of taken from BannerPicture, which pins that ####.##
  // grows by three blanks to 10 characters, short enough to start in column 15 beside the name.
  const std::string u = tk::FormatPicture(24.5, "   ####.##");
  ASSERT_EQ(u.size(), 10u);
  const auto block = Block(u);
  for (int i = 1; i <= 5; ++i)
    EXPECT_EQ(RowText(i, 15, 15 + block[i - 1].size() - 1), block[i - 1]);
  const auto t = Block(tk::FormatPicture(41, BannerPicture("###.##")));
  EXPECT_EQ(RowText(6, 15, 15 + t[0].size() - 1), t[0]);
  EXPECT_EQ(BannerEntryAt(session.banner, 1).lastDrawnValue, 24.5);
  EXPECT_EQ(BannerEntryAt(session.banner, 2).lastDrawnValue, 41);
}

TEST_F(Banner, WidePictureShowsNoNameAndStartsFurtherLeft) {
  BannerEntry& e = Add(session, kUBatt);
  // At 13 characters the value starts in column 3 and would run over a name in column 2, so the
  // name is left out and column 2 stays unwritten.
  e.bannerPicture = "#####.#######";  // 13 characters
  ActiveSlot(session.tags, kUBatt).value = 1.5;
  DrawBannerPage(session, 0, 1);
  EXPECT_EQ(Written(3).first, 3);
  EXPECT_EQ(Scr().Get(2, 3).ch, kScribble);
  EXPECT_EQ(RowText(1, 3, 80), Block(tk::FormatPicture(1.5, e.bannerPicture))[0]);
}

TEST_F(Banner, DayDistanceBaseShiftsOnlyTheShownDistance) {
  ActiveSlot(session.tags, kUBatt).name = "KMZ";
  Add(session, kUBatt);
  ActiveSlot(session.tags, kUBatt).value = 130;
  // With a base of 100 the value 130 is shown as 30, but lastDrawnValue keeps the full 130.
  session.loopDisplay.dayDistanceBase = 100;
  DrawBannerPage(session, 0, 1);
  EXPECT_EQ(RowText(1, 15, 74), Block(tk::FormatPicture(30, "   ####.##"))[0]);
  EXPECT_EQ(BannerEntryAt(session.banner, 1).lastDrawnValue, 130);

  // A negative base shifts nothing: the page shows 130, not 230.
  session.loopDisplay.dayDistanceBase = -100;  // total shown
  DrawBannerPage(session, 0, 1);
  EXPECT_EQ(RowText(1, 15, 74), Block(tk::FormatPicture(130, "   ####.##"))[0]);
}

TEST_F(Banner, BarEntryShowsScaleValueAndBar) {
  const std::string scale(62, '-');
  // The scale takes 62 cells, columns 18 to 79, one more than the 61 cells of the bar rows, which
  // end in column 78.
  AddBar(session, kTEnd, -2, 120, scale);
  ActiveSlot(session.tags, kTEnd).value = 60;
  DrawBannerPage(session, 0, 1);
  EXPECT_EQ(RowText(3, 2, 8), "T_END :");
  EXPECT_EQ(RowText(3, 18, 79), scale);
  const std::string value = tk::FormatPicture(60, BannerPicture("###.##"));
  EXPECT_EQ(RowText(4, 2, 1 + static_cast<int>(value.size())), value);
  EXPECT_EQ(RowText(2, 18, 78), CentredBarCells(61, -2, 120, 60));
  // The bar for 60 is on row 2, above the scale. Row 4 is where a negative value has its bar, and
  // it is blanked because lastDrawnValue was 0 before.
  EXPECT_EQ(RowText(4, 18, 78), std::string(61, ' '));  // sign changed from 0
}

struct SignCase {
  double last, value;
  bool blanked;
};

TEST_F(Banner, BarRowsAreBlankedWhenTheSignChanges) {
  // Zero is a sign of its own: 0 to 5 and -1 to 0 count as changes, 0 to 0 does not. With an
  // unchanged sign, as from 5 to 7, the other row is left alone.
  const SignCase cases[] = {
      {0, 5, true}, {5, 7, false}, {5, -3, true}, {-3, -4, false}, {0, 0, false}, {-1, 0, true},
  };
  for (const SignCase& c : cases) {
    Scribble();
    session.banner = BannerEntries{};
    // Setting lastDrawnValue by hand plays the part of an earlier drawing, without the cells it
    // would have left.
    AddBar(session, kIBatt, -1, 100, std::string(62, '-')).lastDrawnValue = c.last;
    ActiveSlot(session.tags, kIBatt).value = c.value;
    DrawBannerPage(session, 0, 1);
    const int barRow = c.value >= 0 ? 2 : 4;
    const int otherRow = c.value >= 0 ? 4 : 2;
    // The row tells the sign and the cells tell the size: -3 is drawn with the cells of 3, on row
    // 4.
    EXPECT_EQ(RowText(barRow, 18, 78), CentredBarCells(61, -1, 100, std::abs(c.value)))
        << c.last << " -> " << c.value;
    // Blanking covers just the 61 bar cells, so columns 79 and 80 keep their markers in each case.
    EXPECT_EQ(RowText(otherRow, 18, 80),
              (c.blanked ? std::string(61, ' ') : std::string(61, kScribble)) + "xx")
        << c.last << " -> " << c.value;
  }
}

TEST_F(Banner, PageShowsItsEntriesFromTheOffset) {
  const int slots[] = {kUBatt, kIBatt, kTEnd, kUBatt, kIBatt, kTEnd, kUBatt};
  for (int s : slots) Add(session, s);
  // An offset of 5 starts the page at entry 6, so T_END and the third U_BATT entry are shown. A
  // slot may have several entries.
  DrawBannerPage(session, 5, 2);
  EXPECT_EQ(RowText(3, 2, 8), "T_END :");
  EXPECT_EQ(RowText(8, 2, 9), "U_BATT :");
  // Two entries use rows 1 to 10, and the page does not clear the rows below them.
  for (int row = 11; row <= 25; ++row) EXPECT_EQ(Written(row), (std::pair<int, int>{0, 0})) << row;
}

}  // namespace
}  // namespace mon
