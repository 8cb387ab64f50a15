/*
 * Exercises the 80 by 25 cell screen in memory, without any terminal. Get, Put and the block calls
 * use screen positions from 1, while GotoXY, WhereX and WhereY count inside the current text area.
 * The tests write through one of these views and read the cells back through the other, which
 * shows that wrapping, scrolling and clearing stay inside the area and use the current attribute.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen.h"

namespace {

using host::Cell;
using host::Screen;

// Both columns are included and count from 1. The bytes come back as stored, without conversion to
// UTF-8, so control codes can be compared too.
std::string RowText(const Screen& s, int row, int from = 1, int to = host::kScreenCols) {
  std::string out;
  for (int col = from; col <= to; ++col) out += static_cast<char>(s.Get(col, row).ch);
  return out;
}

TEST(Screen, StartsBlankWithGreyOnBlack) {
  Screen s;
  EXPECT_EQ(s.Get(1, 1), (Cell{' ', 7}));
  EXPECT_EQ(s.Get(80, 25), (Cell{' ', 7}));
  EXPECT_EQ(s.WhereX(), 1);
  EXPECT_EQ(s.WhereY(), 1);
}

TEST(Screen, CellsOutsideTheScreenAreIgnored) {
  Screen s;
  s.Put(0, 1, {'x', 0x1F});
  s.Put(81, 1, {'x', 0x1F});
  s.Put(1, 26, {'x', 0x1F});
  // Looks at every row, because a column of 81 taken as a plain offset would show up at the start
  // of the next row.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(RowText(s, row), std::string(80, ' '));
  EXPECT_EQ(s.Get(0, 0), (Cell{' ', 7}));
}

TEST(Screen, BlockReadAndWriteRoundTrip) {
  Screen s;
  std::vector<Cell> block(3 * 2);
  for (size_t i = 0; i < block.size(); ++i) block[i] = {static_cast<uint8_t>('a' + i), 0x4E};
  // The corners are inclusive, 3 columns by 2 rows, and the cells run row by row: a to c in row 5,
  // d to f in row 6.
  s.WriteBlock(10, 5, 12, 6, block.data());
  EXPECT_EQ(RowText(s, 5, 9, 13), " abc ");
  EXPECT_EQ(RowText(s, 6, 9, 13), " def ");
  std::vector<Cell> back(6);
  s.ReadBlock(10, 5, 12, 6, back.data());
  EXPECT_EQ(back, block);
}

TEST(Screen, WriteWrapsAtTheAreaEdgeAndScrollsAtTheBottom) {
  Screen s;
  s.SetWindow(11, 3, 15, 4);  // 5 x 2
  s.SetAttr(0x1E);
  s.Write("abcdefg");
  EXPECT_EQ(RowText(s, 3, 11, 15), "abcde");
  EXPECT_EQ(RowText(s, 4, 11, 15), "fg   ");
  EXPECT_EQ(s.Get(11, 3).attr, 0x1E);
  EXPECT_EQ(s.WhereX(), 3);
  EXPECT_EQ(s.WhereY(), 2);
  // The three characters take columns 3 to 5 of the second row. The scroll comes with the last
  // one, not with the next character, so the cursor already waits at the start of an empty line.
  s.Write("hij");  // fills the last cell of the area: scrolls up
  EXPECT_EQ(RowText(s, 3, 11, 15), "fghij");
  EXPECT_EQ(RowText(s, 4, 11, 15), "     ");
  EXPECT_EQ(s.Get(11, 4).attr, 0x1E);  // the new line has the current attribute
  EXPECT_EQ(s.WhereX(), 1);
  EXPECT_EQ(s.WhereY(), 2);
  EXPECT_EQ(RowText(s, 3, 1, 10), std::string(10, ' '));  // nothing outside the area
  EXPECT_EQ(RowText(s, 5, 11, 15), "     ");
}

TEST(Screen, ControlCharacters) {
  Screen s;
  // Backspace only moves the cursor: it goes from column 4 back to 3, and the X then replaces the
  // c.
  s.Write("abc\bX");
  EXPECT_EQ(RowText(s, 1, 1, 4), "abX ");
  s.Write("\rZ");
  EXPECT_EQ(RowText(s, 1, 1, 4), "ZbX ");
  s.Write("\n");
  EXPECT_EQ(s.WhereX(), 2);  // LF keeps the column
  EXPECT_EQ(s.WhereY(), 2);
  s.Write("\a\a");
  EXPECT_EQ(s.bellCount, 2u);
  EXPECT_EQ(s.WhereX(), 2);
  s.GotoXY(1, 2);
  s.Write("\b");  // at the left edge BS stays
  EXPECT_EQ(s.WhereX(), 1);
  s.Write(std::string("\x01\x1A\x7F", 3));  // every other byte is a glyph
  EXPECT_EQ(RowText(s, 2, 1, 3), "\x01\x1A\x7F");
}

TEST(Screen, LineFeedAtTheBottomScrolls) {
  Screen s;
  s.GotoXY(1, 25);
  s.Write("last");
  s.WriteLn();
  EXPECT_EQ(RowText(s, 24, 1, 4), "last");
  EXPECT_EQ(s.WhereY(), 25);
  EXPECT_EQ(s.WhereX(), 1);
}

// Filling the last cell of the full screen scrolls at once as well, so the character is found one
// row higher.
TEST(Screen, WriteAtTheBottomRightCornerScrolls) {
  Screen s;
  s.GotoXY(80, 25);
  s.Write("x");
  EXPECT_EQ(s.Get(80, 24).ch, 'x');
  EXPECT_EQ(s.Get(80, 25).ch, ' ');
}

TEST(Screen, ClearOperationsUseTheCurrentAttribute) {
  Screen s;
  s.Write("hello world");
  s.SetAttr(0x70);
  s.GotoXY(6, 1);
  // Clears from the cursor's own column to the end of the line: column 6 takes the new attribute,
  // column 5 keeps the old one.
  s.ClrEol();
  EXPECT_EQ(RowText(s, 1, 1, 11), "hello      ");
  EXPECT_EQ(s.Get(6, 1).attr, 0x70);
  EXPECT_EQ(s.Get(5, 1).attr, 7);
  s.SetWindow(2, 2, 4, 3);
  s.ClrScr();
  EXPECT_EQ(s.Get(2, 2).attr, 0x70);
  EXPECT_EQ(s.Get(4, 3).attr, 0x70);
  EXPECT_EQ(s.Get(5, 3).attr, 7);
  EXPECT_EQ(s.Get(1, 2).attr, 7);
}

TEST(Screen, InsertAndDeleteLinesInsideTheArea) {
  Screen s;
  s.SetWindow(1, 1, 3, 3);
  // Eight characters for nine cells: a ninth would scroll the area and lose the first line.
  s.Write("aaabbbcc");
  s.GotoXY(1, 2);
  // The cursor's line and those below move down, and the last line, cc, drops out of the area.
  // DelLine therefore brings back bbb but leaves row 3 blank.
  s.InsLine();
  EXPECT_EQ(RowText(s, 1, 1, 3), "aaa");
  EXPECT_EQ(RowText(s, 2, 1, 3), "   ");
  EXPECT_EQ(RowText(s, 3, 1, 3), "bbb");
  s.DelLine();
  EXPECT_EQ(RowText(s, 2, 1, 3), "bbb");
  EXPECT_EQ(RowText(s, 3, 1, 3), "   ");
}

TEST(Screen, WindowAndCursorRangeChecks) {
  Screen s;
  s.SetWindow(10, 10, 20, 12);
  s.GotoXY(11, 3);
  EXPECT_EQ(s.WhereX(), 11);
  // The area is 11 by 3, so column 12 and row 4 are just outside. A refused call changes neither
  // coordinate.
  s.GotoXY(12, 1);  // outside the area: ignored
  s.GotoXY(1, 4);
  EXPECT_EQ(s.WhereX(), 11);
  EXPECT_EQ(s.WhereY(), 3);
  EXPECT_EQ(s.CursorCol(), 20);
  EXPECT_EQ(s.CursorRow(), 12);
  s.SetWindow(5, 5, 4, 6);    // inverted
  s.SetWindow(1, 1, 81, 25);  // off screen
  // Both bad windows are refused whole, so the earlier bounds remain.
  EXPECT_EQ(s.winX1, 10);
  EXPECT_EQ(s.winX2, 20);
}

TEST(Screen, ResetAndTheActiveScreen) {
  Screen& a = host::ActiveScreen();
  a.Write("dirty");
  a.SetWindow(2, 2, 3, 3);
  a.Reset();
  EXPECT_EQ(a.Get(1, 1).ch, ' ');
  EXPECT_EQ(a.winX2, 80);
  EXPECT_EQ(&host::ActiveScreen(), &a);
}

}  // namespace
