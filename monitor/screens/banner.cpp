/*
 * Draws a page of tag values in large characters or as bars, five screen rows to an entry.
 * DrawBannerPage looks up the tag of each entry and hands it to the bar or the digits drawing;
 * digits are formatted and go through DrawBannerText, which joins the glyph patterns into five
 * text lines. The value drawn last is kept in the entry, so that the next bar drawing can tell
 * when the sign has changed.
 */
#include "monitor/screens/banner.h"

#include "monitor/screens/screen_session.h"

#include <cmath>

#include "monitor/core/tag_table.h"
#include "monitor/screens/banner_entries.h"
#include "monitor/screens/tag_display.h"
#include "platform/screen.h"
#include "toolkit/string_helpers.h"

namespace mon {

namespace {

using host::Scr;

// Each letter of a row is one screen cell. Half blocks give two dots to a cell's height, so the
// five rows hold ten dot lines; most glyphs leave the fifth row blank, and letters such as g and p
// use it for the part below the line.
struct Glyph {
  char ch;
  std::array<std::string_view, kGlyphRows> rows;  // F full, L lower half, U upper half, . blank
};

// clang-format off
constexpr Glyph kGlyphs[] = {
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
    {'\xED', {"....L", "LUUFL", "FLU.F", "LUUU.", "....."}},
    {'\xF8', {".LUL.", "..U..", ".....", ".....", "....."}},
};
// clang-format on

// The diamond around a character that has no glyph; 'c' stands for the character.
constexpr std::array<std::string_view, kGlyphRows> kSubstitute = {"..F..", ".F.F.", "F.c.F",
                                                                  ".F.F.", "..F.."};
constexpr std::array<std::string_view, kGlyphRows> kBlankGlyph = {".....", ".....", ".....",
                                                                  ".....", "....."};

// A NUL is an ordinary character to std::string and string_view, so it takes up a cell of the line
// like any other.
constexpr char kSeparator = '\0';
constexpr uint8_t kBlankByte = 0xFF;
constexpr int kNarrowStartColumn = 15;
constexpr int kNarrowTextLength = 11;

constexpr int kNameColumn = 2;
constexpr int kValueColumn = 18;
// From column 18 the bar reaches column 78.
constexpr int kBarWidth = 61;
constexpr int kEntryRows = 5;
inline constexpr std::string_view kNameSuffix = " :";
inline constexpr std::string_view kDistanceTag = "KMZ";

const std::array<std::string_view, kGlyphRows>& PatternOf(uint8_t ch) {
  if (ch == ' ' || ch == kBlankByte) return kBlankGlyph;
  // The table holds plain char, which may be signed: '\xED' would then be -19 and never equal the
  // byte 237, hence the cast.
  for (const Glyph& g : kGlyphs)
    if (static_cast<uint8_t>(g.ch) == ch) return g.rows;
  return kSubstitute;
}

// Only the substitute pattern contains 'c', which puts the character itself into the middle of the
// diamond.
char CellOf(char letter, uint8_t ch) {
  switch (letter) {
    case 'F': return '\xDB';
    case 'L': return '\xDC';
    case 'U': return '\xDF';
    case 'c': return static_cast<char>(ch);
    default: return ' ';
  }
}

// A glyph and its separator take 6 cells, so 11 characters from column 15 end at column 80. Longer
// text moves its start to the left and ends at the right edge: on 80 columns, 12 characters start
// at 81 - 72 = 9.
int StartColumn(int length) {
  return length <= kNarrowTextLength ? kNarrowStartColumn
                                     : host::kScreenCols + 1 - kLetterBox * length;
}

// Writes only where the place lies in the text area (GotoXY leaves the cursor otherwise).
void WriteAt(int column, int row, std::string_view text) {
  Scr().GotoXY(column, row);
  if (Scr().WhereX() == column && Scr().WhereY() == row) Scr().Write(text);
}

// Gives -1, 0 or 1. Zero counts as a sign of its own, so a change from 5 to 0 also clears the bar
// rows.
int SignOf(double v) { return (v > 0) - (v < 0); }

// The scale stands between two bar rows: values from zero up are drawn above it, negative ones
// below with their absolute value. Going from 3 to -2 blanks both rows first, or the old bar would
// remain above the new one. The blanks begin at column 18 and so spare the part of the number in
// columns 2 to 17.
void DrawBarEntry(BannerEntry& entry, const TagRecord& tag, int top) {
  WriteAt(kValueColumn, top + 3, entry.scaleLine);
  WriteAt(kNameColumn, top + 4, tk::FormatPicture(tag.value, entry.bannerPicture));
  if (SignOf(tag.value) != SignOf(entry.lastDrawnValue)) {
    const std::string blanks(kBarWidth, ' ');
    WriteAt(kValueColumn, top + 2, blanks);
    WriteAt(kValueColumn, top + 4, blanks);
  }
  const double low = entry.barLowEnd;
  const double high = entry.barHighEnd;
  if (tag.value >= 0) {
    DrawCentredBar(kValueColumn, top + 2, kBarWidth, low, high, tag.value);
  } else {
    DrawCentredBar(kValueColumn, top + 4, kBarWidth, low, high, std::fabs(tag.value));
  }
}

// The distance tag is shown as the part above the day's base: 1250.5 with a base of 1200 gives
// 50.5. With a base of zero or less the full value appears. Only the local copy is reduced, the
// tag keeps its value.
void DrawDigitsEntry(const ScreenSession& session, const BannerEntry& entry, const TagRecord& tag,
                     int top) {
  double v = tag.value;
  const double base = session.loopDisplay.dayDistanceBase;
  if (tag.name == kDistanceTag && base > 0) v -= base;
  DrawBannerText(static_cast<int16_t>(top), tk::FormatPicture(v, entry.bannerPicture));
}

}  // namespace

// Translates a pattern row by row: the top row of 'T', UUFUU, becomes the bytes DF DF DB DF DF.
std::array<std::string, kGlyphRows> GlyphOf(uint8_t ch) {
  const auto& pattern = PatternOf(ch);
  std::array<std::string, kGlyphRows> rows;
  for (int r = 0; r < kGlyphRows; ++r)
    for (char letter : pattern[static_cast<size_t>(r)])
      rows[static_cast<size_t>(r)] += CellOf(letter, ch);
  return rows;
}

// The text occupies the rows topRow + 1 to topRow + 5. A top row out of range draws nothing at
// all, and text beyond kMaxBannerText characters is cut at its end.
void DrawBannerText(int16_t topRow, std::string_view text) {
  if (topRow < 0 || topRow > kMaxBannerTop) return;
  const std::string_view shown = text.substr(0, kMaxBannerText);
  if (shown.empty()) return;
  std::array<std::string, kGlyphRows> lines;
  for (char c : shown) {
    const auto glyph = GlyphOf(static_cast<uint8_t>(c));
    // Every character adds six cells to each line, so three characters make lines of 18 before the
    // last one is shortened.
    for (int r = 0; r < kGlyphRows; ++r) {
      lines[static_cast<size_t>(r)] += glyph[static_cast<size_t>(r)];
      lines[static_cast<size_t>(r)] += kSeparator;
    }
  }
  // The last line stops short of column 80, so that row 25 never scrolls.
  lines[kGlyphRows - 1].pop_back();
  const int column = StartColumn(static_cast<int>(shown.size()));
  for (int i = 1; i <= kGlyphRows; ++i)
    WriteAt(column, topRow + i, lines[static_cast<size_t>(i - 1)]);
}

// Entries are numbered from 1, while pageOffset counts those before the page: offset 5 and size 5
// draw the entries 6 to 10 at the tops 0, 5, 10, 15 and 20. A negative offset ends the loop at
// once, and the last page stops at banner.count.
void DrawBannerPage(ScreenSession& session, int pageOffset, int pageSize) {
  BannerEntries& banner = session.banner;
  for (int k = 1; k <= pageSize; ++k) {
    const int n = pageOffset + k;
    if (n < 1 || n > banner.count) break;
    BannerEntry& entry = BannerEntryAt(session.banner, n);
    const TagRecord& tag = ActiveSlot(session.tags, entry.slot);
    const int top = kEntryRows * (k - 1);
    // The name stands in the columns left of the digits, which a longer picture needs for itself.
    if (entry.bannerPicture.size() <= static_cast<size_t>(kNarrowBannerPicture))
      WriteAt(kNameColumn, top + 3, tag.name + std::string(kNameSuffix));
    Scr().GotoXY(kValueColumn, top + 3);
    if (entry.barFlag) {
      DrawBarEntry(entry, tag, top);
    } else {
      DrawDigitsEntry(session, entry, tag, top);
    }
    // Stored after the drawing, because DrawBarEntry compares the new sign with the previous one;
    // set earlier, the two would match and an old bar would stay on the screen.
    entry.lastDrawnValue = tag.value;
  }
}

}  // namespace mon
