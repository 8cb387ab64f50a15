/*
 * Checks the terminal output of the renderer as exact byte strings. Most tests build a blank
 * frame, copy it, change a few cells or the cursor, and pass both to RenderFrame, which returns
 * the escape sequences that turn the first into the second. A null previous frame asks for a
 * complete redraw instead. The last two tests begin at a Screen and cover the frame taken from it
 * and the plain text left behind on exit.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/renderer.h"

namespace {

using host::Frame;
using host::RenderFrame;
using host::SgrFor;

// Grey blanks with the cursor hidden, so that a comparison of two such frames yields cell output
// only and the expected strings need no cursor sequences.
Frame Blank() {
  Frame f;
  for (auto& row : f.cells) row.fill({' ', 7});
  f.cursorShape = host::CursorShape::Hidden;
  return f;
}

// The low four bits of an attribute are the foreground, bits 4 to 6 the background and bit 7
// blinking. DOS and ANSI swap the red and blue bits: 0x4E has background 4, which becomes 41, and
// foreground 14, bright 6, which becomes 93. With mono set, colours give way to styles such as
// bold, underline and reverse.
struct SgrCase {
  uint8_t attr;
  bool mono;
  const char* sgr;
};

TEST(Renderer, AttributesToSgr) {
  const SgrCase cases[] = {
      {0x07, false, "\x1b[0;37;40m"},  // light grey on black
      {0x01, false, "\x1b[0;34;40m"},  // DOS blue is ANSI 4
      {0x04, false, "\x1b[0;31;40m"},  // DOS red is ANSI 1
      {0x03, false, "\x1b[0;36;40m"},  // cyan stays 6
      {0x06, false, "\x1b[0;33;40m"},  // brown / yellow stays 3
      {0x0E, false, "\x1b[0;93;40m"},  // bright colours via 90-97
      {0x0C, false, "\x1b[0;91;40m"}, {0x08, false, "\x1b[0;90;40m"},
      {0x1F, false, "\x1b[0;97;44m"},                                    // white on blue
      {0x4E, false, "\x1b[0;93;41m"},                                    // yellow on red
      {0x70, false, "\x1b[0;30;47m"}, {0x9F, false, "\x1b[0;97;44;5m"},  // bit 7 blinks
      {0x07, true, "\x1b[0m"},        {0x0F, true, "\x1b[0;1m"},
      {0x70, true, "\x1b[0;7m"},      {0x1F, true, "\x1b[0;1m"},
      {0x01, true, "\x1b[0;4m"},      {0x87, true, "\x1b[0;5m"},
      {0x00, true, "\x1b[0;8m"},
  };
  // The cast to int makes a failure print the attribute as a hex number, not as a character.
  for (const auto& c : cases)
    EXPECT_EQ(SgrFor(c.attr, c.mono), c.sgr) << std::hex << int(c.attr) << " mono " << c.mono;
}

TEST(Renderer, FirstFrameClearsAndDrawsEverything) {
  Frame f = Blank();
  f.cells[0][0] = {0xDA, 0x1F};
  std::string out = RenderFrame(nullptr, f, {});
  // rfind with position 0 is a test for a prefix: reset, clear, home, then the corner in its own
  // colours and the first grey blank.
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J\x1b[1;1H\x1b[0;97;44m\xE2\x94\x8C\x1b[0;37;40m ", 0), 0u);
  // Every cell appears: 1999 blanks and the corner.
  size_t blanks = 0;
  // The count is exact because the cursor is hidden: the sequence that sets a cursor shape
  // contains a space of its own.
  for (char c : out) blanks += c == ' ';
  EXPECT_EQ(blanks, 1999u);
  EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);  // hidden cursor
}

struct DiffCase {
  const char* name;
  void (*change)(Frame&);
  const char* expected;
};

TEST(Renderer, OnlyChangedCellsAreDrawn) {
  const DiffCase cases[] = {
      {"nothing", [](Frame&) {}, ""},
      {"one cell",
       [](Frame& f) {
         // Cell indices count from 0 and terminal positions from 1, so row 4, column 9 is
         // addressed as 5;10.
         f.cells[4][9] = {'A', 7};
       },
       "\x1b[5;10H\x1b[0;37;40mA"},
      {"a run keeps its place and attribute",
       [](Frame& f) {
         // Neighbours with one attribute share a single colour sequence; the third cell needs a
         // new one but no cursor move.
         f.cells[0][0] = {'a', 0x1E};
         f.cells[0][1] = {'b', 0x1E};
         f.cells[0][2] = {'c', 0x1F};
       },
       "\x1b[1;1H\x1b[0;93;44mab\x1b[0;97;44mc"},
      {"a gap moves the cursor",
       [](Frame& f) {
         // The attribute is still in force after the jump, so only the position is sent again.
         f.cells[2][0] = {'x', 7};
         f.cells[2][5] = {'y', 7};
       },
       "\x1b[3;1H\x1b[0;37;40mx\x1b[3;6Hy"},
      {"the last column moves for the next row",
       [](Frame& f) {
         // A terminal that has just filled column 80 may hold its wrap back, so the next row gets
         // an explicit position.
         f.cells[0][79] = {'e', 7};
         f.cells[1][0] = {'f', 7};
       },
       "\x1b[1;80H\x1b[0;37;40me\x1b[2;1Hf"},
      {"a NUL cell shows blank",
       [](Frame& f) {
         f.cells[0][0] = {0, 0x70};
       },
       "\x1b[1;1H\x1b[0;30;47m "},
      {"glyphs of the control range",
       [](Frame& f) {
         // Code page 437 has printable glyphs at these codes. They go out as UTF-8, since the raw
         // bytes would act as controls or be invalid.
         f.cells[0][0] = {0x01, 7};
         f.cells[0][1] = {0x7F, 7};
         f.cells[0][2] = {0x84, 7};
       },
       "\x1b[1;1H\x1b[0;37;40m\xE2\x98\xBA\xE2\x8C\x82\xC3\xA4"},
  };
  for (const auto& c : cases) {
    Frame before = Blank();
    Frame after = before;
    c.change(after);
    EXPECT_EQ(RenderFrame(&before, after, {}), c.expected) << c.name;
  }
}

TEST(Renderer, MonochromeUsesStylesOnly) {
  // The colours of both cells shrink to styles: 0x70 becomes reverse (7) and 0x0F bold (1).
  Frame before = Blank();
  Frame after = before;
  after.cells[0][0] = {'m', 0x70};
  after.cells[0][1] = {'n', 0x0F};
  EXPECT_EQ(RenderFrame(&before, after, {true}), "\x1b[1;1H\x1b[0;7mm\x1b[0;1mn");
}

// Columns and rows count from 1 here, unlike the cell indices, and the sequence puts the row
// first: column 5, row 6 becomes 6;5.
struct CursorCase {
  const char* name;
  host::CursorShape fromShape;
  int fromCol, fromRow;
  host::CursorShape toShape;
  int toCol, toRow;
  const char* expected;
};

TEST(Renderer, HardwareCursorFollowsPositionAndShape) {
  using host::CursorShape;
  // Only what differs is sent, in the order position, shape, visibility. A hidden cursor that
  // moves costs nothing, as its position is sent when it is shown.
  const CursorCase cases[] = {
      {"stays hidden", CursorShape::Hidden, 1, 1, CursorShape::Hidden, 5, 5, ""},
      {"hidden to underline", CursorShape::Hidden, 1, 1, CursorShape::Underline, 5, 6,
       "\x1b[6;5H\x1b[4 q\x1b[?25h"},
      {"block", CursorShape::Underline, 5, 6, CursorShape::Block, 5, 6, "\x1b[2 q"},
      {"moves", CursorShape::Underline, 5, 6, CursorShape::Underline, 7, 8, "\x1b[8;7H"},
      {"hides", CursorShape::Underline, 5, 6, CursorShape::Hidden, 5, 6, "\x1b[?25l"},
      {"no change", CursorShape::Block, 3, 3, CursorShape::Block, 3, 3, ""},
  };
  for (const auto& c : cases) {
    Frame before = Blank(), after = Blank();
    before.cursorShape = c.fromShape;
    before.cursorCol = c.fromCol, before.cursorRow = c.fromRow;
    after.cursorShape = c.toShape;
    after.cursorCol = c.toCol, after.cursorRow = c.toRow;
    EXPECT_EQ(RenderFrame(&before, after, {}), c.expected) << c.name;
  }
}

// Drawing moves the terminal's cursor, so it is hidden first, put back to column 3, row 2 and
// shown again. Its shape has not changed and is not repeated.
TEST(Renderer, VisibleCursorIsHiddenWhileCellsChange) {
  Frame before = Blank();
  before.cursorShape = host::CursorShape::Underline;
  before.cursorCol = 3, before.cursorRow = 2;
  Frame after = before;
  after.cells[0][0] = {'z', 7};
  EXPECT_EQ(RenderFrame(&before, after, {}), "\x1b[?25l\x1b[1;1H\x1b[0;37;40mz\x1b[2;3H\x1b[?25h");
}

// GotoXY counts from the corner of the text area while the frame holds screen positions: 10 + 3 -
// 1 = 12 and 5 + 2 - 1 = 6. Put takes screen positions, so its cell lands in the corner of the
// frame, outside the area.
TEST(Renderer, FrameOfTakesTheTextAreaCursor) {
  host::Screen s;
  s.SetWindow(10, 5, 30, 10);
  s.GotoXY(3, 2);
  s.SetCursorShape(host::CursorShape::Block);
  s.Put(1, 1, {'q', 0x12});
  Frame f = host::FrameOf(s);
  EXPECT_EQ(f.cursorCol, 12);
  EXPECT_EQ(f.cursorRow, 6);
  EXPECT_EQ(f.cursorShape, host::CursorShape::Block);
  EXPECT_EQ(f.cells[0][0], (host::Cell{'q', 0x12}));
}

// Blank rows above and between text stay as empty lines, and the indent of row 4 survives.
// Trailing blanks and the rows below the last text go, so an empty screen gives no output, not
// even a newline.
TEST(Renderer, ExitTextDropsTrailingBlanksAndRows) {
  host::Screen s;
  s.GotoXY(1, 2);
  s.Write("Fehler: \x84nderung   ");
  s.GotoXY(5, 4);
  s.Write("\xDA\xC4");
  EXPECT_EQ(host::ScreenTextForExit(s),
            "\nFehler: \xC3\xA4nderung\n\n    \xE2\x94\x8C\xE2\x94\x80\n");
  host::Screen empty;
  EXPECT_EQ(host::ScreenTextForExit(empty), "");
}

}  // namespace
