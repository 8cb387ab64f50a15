/*
 * Drives the window manager on a headless 80 x 25 screen and compares the outcome with snapshots
 * or expected rows. A test defines a window by number, opens it, writes through whichever window
 * is current, then hides, displays, selects or closes it. Results are read from shared state: the
 * screen cells, WindowStack, lastError, the heap counters and the window descriptors. Window 0
 * stands for the whole screen and is selected where text or a message must land outside the
 * numbered windows. Tests that loop over a table of cases call SetUp() in the loop, so no case
 * inherits windows from the one before.
 */
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/toolkit/window_test_support.h"

namespace {

using tktest::ToolkitTest;
using namespace tk;

// With Framed set and TextOverFrame not set, the text area starts one cell inside the frame: a
// window at (1, 1) takes its first character at screen cell (2, 2).
constexpr uint8_t kStd = ClearOnOpen | SaveUnder | Framed;

class WindowManagerTest : public ToolkitTest {
 protected:
  // Corners are screen coordinates, both ends included. One colour serves text, frame, title and
  // footer, and no footer text is set; tests that need these apart call DefineWindow directly.
  static void Define(int n, int x1, int y1, int x2, int y2, uint8_t colour = 0x17,
                     uint8_t flags = kStd, std::string_view title = "",
                     uint8_t align = kAlignLeft) {
    DefineWindow(n, {.X1 = x1,
                     .Y1 = y1,
                     .X2 = x2,
                     .Y2 = y2,
                     .Colour = colour,
                     .Frame = kSingleFrame,
                     .FrameAttr = colour,
                     .Title = title,
                     .TitleAttr = colour,
                     .TitleAlign = align,
                     .FooterAttr = colour,
                     .Flags = flags});
  }
};

// ---- opening, closing in the middle of the stack -----------------------------------------

struct Win {
  int n, x1, y1, x2, y2;
};
// Listed in opening order, so a later entry lies above an earlier one. All three cover cell (35,
// 10), which makes the order visible there.
constexpr Win kThree[] = {{1, 5, 3, 40, 15}, {2, 20, 8, 60, 20}, {3, 30, 2, 70, 12}};

bool Covers(const Win& w, int x, int y) { return x >= w.x1 && x <= w.x2 && y >= w.y1 && y <= w.y2; }

struct CloseCase {
  int closed;
  // The window that must be current once `closed` is gone; the cursor check relies on window 3
  // staying current unless it is the one closed.
  int currentAfter;
};

class WindowCloseTest : public WindowManagerTest,
                        public ::testing::WithParamInterface<CloseCase> {};

// After closing any one of three overlapping windows, every cell shows the topmost of the
// remaining windows as it was drawn, or the screen from before where none covers it.
TEST_P(WindowCloseTest, ClosingKeepsOtherWindowsAndRestoresUnderneath) {
  FillPattern();
  // Taken before any window opens: the expectation for uncovered cells, and for the whole screen
  // at the end.
  const Snapshot before = Snap();
  std::map<int, Snapshot> drawn;
  for (const Win& w : kThree) {
    // A different background for each window (0x1F, 0x2F, 0x3F), so a cell restored from the wrong
    // window differs even where both hold blanks.
    Define(w.n, w.x1, w.y1, w.x2, w.y2, static_cast<uint8_t>(0x10 * w.n + 0x0F));
    OpenWindow(w.n);
    Scr().Write("window " + std::to_string(w.n));
    // Window w.n is topmost at this moment, so inside its rectangle the snapshot shows that window
    // alone, not those opened later.
    drawn[w.n] = Snap();
  }
  // Relative to window 3, the current one. Closing a window beneath it must not move this cursor.
  Scr().GotoXY(3, 4);
  const int closed = GetParam().closed;
  CloseWindow(closed);
  EXPECT_EQ(TheWindows().lastError, 0);

  for (int y = 1; y <= host::kScreenRows; ++y) {
    for (int x = 1; x <= host::kScreenCols; ++x) {
      const Snapshot* expect = &before;
      // The last match wins, which is the topmost remaining window. At (35, 10), closing 3 expects
      // the cell from window 2, while closing 1 or 2 expects it from window 3.
      for (const Win& w : kThree)
        if (w.n != closed && Covers(w, x, y)) expect = &drawn[w.n];
      ASSERT_EQ(Scr().Get(x, y), (*expect)[y - 1][x - 1]) << "cell " << x << "," << y;
    }
  }
  EXPECT_EQ(CurrentWindow(), GetParam().currentAfter);
  if (closed != 3) {  // window 3 stayed current: its cursor is where it was
    EXPECT_EQ(Scr().WhereX(), 3);
    EXPECT_EQ(Scr().WhereY(), 4);
  }
  std::vector<int> rest;
  for (const Win& w : kThree)
    if (w.n != closed) rest.push_back(w.n);
  // The stack lists open windows from bottom to top without window 0; closing 2 leaves {1, 3}.
  EXPECT_EQ(TheWindows().WindowStack, rest);

  // Goes from the bottom up, so the first close again removes a window that another one partly
  // covers. The saved cells must still add up to the original screen.
  for (int n : rest) CloseWindow(n);
  EXPECT_EQ(Snap(), before);
  EXPECT_EQ(CurrentWindow(), 0);
}

INSTANTIATE_TEST_SUITE_P(Each, WindowCloseTest,
                         ::testing::Values(CloseCase{1, 3}, CloseCase{2, 3}, CloseCase{3, 2}));

TEST_F(WindowManagerTest, ClosingTopmostReturnsToWindowBelowWithItsCursorAndAttribute) {
  Define(1, 1, 1, 80, 25, 0x07);
  OpenWindow(1);
  // Differs from the defined colour 0x07, so the later check proves that the attribute in use
  // comes back, not the one from the definition.
  Scr().SetAttr(0x1E);
  Scr().Write("abc");
  Define(2, 10, 5, 30, 10, 0x70);
  OpenWindow(2);
  Scr().Write("xyz");
  CloseWindow(2);
  EXPECT_EQ(CurrentWindow(), 1);
  // Three characters were written from column 1, so the cursor returns to column 4 of window 1.
  // That is screen column 5 because of the frame, where the "d" must appear.
  EXPECT_EQ(Scr().WhereX(), 4);
  EXPECT_EQ(Scr().WhereY(), 1);
  EXPECT_EQ(Scr().Attr(), 0x1E);
  Scr().Write("d");
  EXPECT_EQ(RowText(2, 2, 5), "abcd");
  EXPECT_EQ(Scr().Get(5, 2).attr, 0x1E);
}

TEST_F(WindowManagerTest, OpenSetsTextAreaClearsAndSavesTheCallersCursor) {
  struct Case {
    uint8_t flags;
    // Screen coordinates. A frame moves the start one cell in from (10, 5) to (11, 6), unless
    // TextOverFrame lets the text use the frame's cells.
    int areaX1, areaY1;  // where the cursor stands after opening
    bool cleared;
  };
  const Case cases[] = {
      {ClearOnOpen | SaveUnder | Framed, 11, 6, true},
      {ClearOnOpen | SaveUnder | Framed | TextOverFrame, 10, 5, true},
      {ClearOnOpen | SaveUnder | TextOverFrame, 10, 5, true},
      {SaveUnder, 10, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.flags));
    // The fixture runs SetUp() once per test, not per case; without this call the second case
    // would define window 1 twice.
    SetUp();
    FillPattern();
    const host::Cell inside = Scr().Get(15, 7);
    Scr().GotoXY(7, 9);
    Define(1, 10, 5, 40, 12, 0x1F, c.flags);
    OpenWindow(1);
    // Without ClearOnOpen the pattern shows through, yet the window's colour is still the current
    // attribute, as the next check shows.
    EXPECT_EQ(Scr().Get(15, 7), (c.cleared ? host::Cell{' ', 0x1F} : inside));
    EXPECT_EQ(Scr().Attr(), 0x1F);
    Scr().Write("Q");
    EXPECT_EQ(Scr().Get(c.areaX1, c.areaY1).ch, 'Q');
    // Window 0 was current before the open, so the caller's cursor is kept in its descriptor, from
    // which the close restores it.
    EXPECT_EQ(WindowDescriptor(0)->CursorX, 7);
    EXPECT_EQ(WindowDescriptor(0)->CursorY, 9);
    CloseWindow(1);
    EXPECT_EQ(Scr().WhereX(), 7);
    EXPECT_EQ(Scr().WhereY(), 9);
  }
}

// ---- frames, titles, footers ---------------------------------------------------------------

TEST_F(WindowManagerTest, TitleAndFooterPlacementInA40ColumnFrame) {
  struct Case {
    std::string text;
    uint8_t align;
    // Counted from 1 at the left corner. The 40 cells leave 38 between the corners: ten characters
    // centred start at 2 + (38 - 10) / 2 = 16, and right-aligned ones at 39 - 10 + 1 = 30.
    int firstCell;  // cell of the frame line where the text starts
    std::string shown;
  };
  // Longer than the 38 free cells, so the text is cut and every alignment gives the same row, with
  // both corners intact.
  const std::string longText(45, 'L');
  const Case cases[] = {
      {"0123456789", kAlignLeft, 2, "0123456789"},
      {"0123456789", kAlignCentre, 16, "0123456789"},
      {"0123456789", kAlignRight, 30, "0123456789"},
      {"0123456789", 7, 2, "0123456789"},  // unknown alignment reads as left
      {longText, kAlignLeft, 2, std::string(38, 'L')},
      {longText, kAlignCentre, 2, std::string(38, 'L')},
      {longText, kAlignRight, 2, std::string(38, 'L')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " align " + std::to_string(c.align));
    SetUp();
    DefineWindow(1, {.X1 = 21,
                     .Y1 = 5,
                     .X2 = 60,
                     .Y2 = 15,
                     .Colour = 0x07,
                     .Frame = kSingleFrame,
                     .FrameAttr = 0x0B,
                     .Title = c.text,
                     .TitleAttr = 0x4E,
                     .TitleAlign = c.align,
                     .Footer = c.text,
                     .FooterAttr = 0x2F,
                     .FooterAlign = c.align,
                     .Flags = kStd});
    OpenWindow(1);
    for (int row : {5, 15}) {
      const uint8_t textAttr = row == 5 ? 0x4E : 0x2F;
      std::string expect = row == 5 ? "\xDA" : "\xC0";
      expect += std::string(38, '\xC4');
      expect += row == 5 ? "\xBF" : "\xD9";
      // Lays the text over a complete frame line; firstCell counts from 1, the string from 0.
      expect.replace(c.firstCell - 1, c.shown.size(), c.shown);
      EXPECT_EQ(RowText(row, 21, 60), expect);
      for (int cell = 1; cell <= 40; ++cell) {
        const bool inText = cell >= c.firstCell && cell < c.firstCell + int(c.shown.size());
        // The text attribute covers just the characters shown; the rest of the line keeps the
        // frame attribute. Cell 1 is screen column 21.
        EXPECT_EQ(Scr().Get(20 + cell, row).attr, inText ? textAttr : 0x0B) << "cell " << cell;
      }
    }
  }
}

TEST_F(WindowManagerTest, FrameCharactersFillMissingPositionsWithTheLast) {
  struct Case {
    std::string frame;
    // Clockwise from the top left corner: corner, top, corner, right side, corner, bottom, corner,
    // left side. "12" therefore gives '1' at the top left and '2' in the other seven places.
    std::string positions;  // the eight drawn positions
  };
  const Case cases[] = {
      {"\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3", "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3"},
      {"*", "********"},
      {"", "        "},
      {"12", "12222222"},
      {"12345678XYZ", "12345678"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    SetUp();
    // The pattern holds only letters, so the blanks expected for an empty frame string must really
    // have been drawn.
    FillPattern();
    DefineWindow(1, {.X1 = 10, .Y1 = 5, .X2 = 20, .Y2 = 9, .Frame = c.frame, .Flags = kStd});
    OpenWindow(1);
    const std::string drawn = {char(Scr().Get(10, 5).ch), char(Scr().Get(15, 5).ch),
                               char(Scr().Get(20, 5).ch), char(Scr().Get(20, 7).ch),
                               char(Scr().Get(20, 9).ch), char(Scr().Get(15, 9).ch),
                               char(Scr().Get(10, 9).ch), char(Scr().Get(10, 7).ch)};
    EXPECT_EQ(drawn, c.positions);
  }
}

TEST_F(WindowManagerTest, NarrowWindowsGetOnlyCornersOnTopAndBottom) {
  FillPattern();
  // Two columns leave no cell between the corners, so neither the horizontal line nor the title
  // and footer have room. Positions 1 and 3 form the top, 7 and 5 the bottom, 8 and 4 the sides.
  DefineWindow(1, {.X1 = 10,
                   .Y1 = 5,
                   .X2 = 11,
                   .Y2 = 8,
                   .Frame = "12345678",
                   .Title = "Title",
                   .Footer = "Foot",
                   .Flags = ClearOnOpen | SaveUnder | Framed});
  OpenWindow(1);
  EXPECT_EQ(RowText(5, 10, 11), "13");
  EXPECT_EQ(RowText(6, 10, 11), "84");
  EXPECT_EQ(RowText(8, 10, 11), "75");
}

// ---- failures -------------------------------------------------------------------------------

struct ErrorCase {
  const char* what;
  // Runs after the common setup: window 3 is open but hidden, 4 is open and shown, 5 is defined
  // but closed, 6 and 7 are undefined. The numbers used in the table depend on this.
  std::function<void()> act;
  std::string message;
};

TEST_F(WindowManagerTest, MisuseReportsItsMessageAsOneLineAndChangesNothing) {
  auto define = [](int n, int x1, int y1, int x2, int y2) {
    DefineWindow(n, {.X1 = x1, .Y1 = y1, .X2 = x2, .Y2 = y2, .Frame = kSingleFrame, .Flags = kStd});
  };
  const ErrorCase cases[] = {
      {"define 0", [&] { define(0, 1, 1, 10, 10); }, "Attempt to redefine Window 0"},
      {"define 11", [&] { define(11, 1, 1, 10, 10); }, "Attempt to redefine Window 0"},
      {"define twice", [&] { define(5, 3, 3, 9, 9); },
       "Attempt to redefine an already defined window"},
      {"x2 81", [&] { define(6, 1, 1, 81, 10); }, "Illegal window coordinates"},
      {"y2 26", [&] { define(6, 1, 1, 10, 26); }, "Illegal window coordinates"},
      {"x1 0", [&] { define(6, 0, 1, 10, 10); }, "Illegal window coordinates"},
      {"x1 > x2", [&] { define(6, 20, 1, 10, 10); }, "Illegal window coordinates"},
      {"y1 > y2", [&] { define(6, 1, 12, 10, 10); }, "Illegal window coordinates"},
      {"delete 0", [] { DeleteWindow(0); }, "Attempt to delete Window 0"},
      {"delete undefined", [] { DeleteWindow(7); }, "Attempt to delete an undefined window"},
      {"delete open", [] { DeleteWindow(4); }, "Attempt to delete an open window"},
      {"open 0", [] { OpenWindow(0); }, "Attempt to reopen Window 0"},
      {"open undefined", [] { OpenWindow(7); }, "Attempt to open an undefined window"},
      {"open open", [] { OpenWindow(4); }, "Attempt to open an already opened window"},
      {"close 0", [] { CloseWindow(0); }, "Attempt to close Window 0"},
      {"close undefined", [] { CloseWindow(7); }, "Attempt to close an undefined window"},
      {"close closed", [] { CloseWindow(5); }, "Attempt to close an already closed window"},
      {"select undefined", [] { SelectWindow(7); }, "Attempt to select an undefined window"},
      {"select closed", [] { SelectWindow(5); }, "Attempt to select a closed window"},
      {"select hidden", [] { SelectWindow(3); }, "Attampt to select a hidden window"},
      {"hide 0", [] { HideWindow(0); }, "Attempt to hide Window 0"},
      {"hide undefined", [] { HideWindow(7); }, "Attempt to hide an undefined window"},
      {"hide closed", [] { HideWindow(5); }, "Attempt to hide a closed window"},
      {"hide hidden", [] { HideWindow(3); }, "Attempt to hide a hidden window"},
      {"display 0", [] { DisplayWindow(0); }, "Attempt to display Window 0"},
      {"display undefined", [] { DisplayWindow(7); }, "Attempt to display an undefined window"},
      {"display closed", [] { DisplayWindow(5); }, "Attempt to dislay a closed window"},
      {"display shown", [] { DisplayWindow(4); }, "Attempt to display a non-hidden window"},
      {"number 200", [] { OpenWindow(200); }, "Attempt to open an undefined window"},
      {"number -1", [] { CloseWindow(-1); }, "Attempt to close an undefined window"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    define(3, 50, 2, 70, 6);
    OpenWindow(3);
    HideWindow(3);
    define(4, 40, 10, 70, 20);
    OpenWindow(4);
    define(5, 2, 2, 8, 8);
    // Makes the full screen current, so the message prints at the cursor set next. Row 23 lies
    // below windows 3 and 4 and leaves row 24 for the cursor after the line break.
    SelectWindow(0);
    Scr().GotoXY(1, 23);
    const auto stack = TheWindows().WindowStack;
    // A copy, not a reference: a redefinition that wrongly went through would change the
    // descriptor itself and escape a comparison with it.
    const WDR five = *WindowDescriptor(5);
    c.act();
    EXPECT_EQ(RowText(23, 1, int(c.message.size())), c.message);
    EXPECT_EQ(Scr().WhereX(), 1);
    EXPECT_EQ(Scr().WhereY(), 24);
    EXPECT_NE(TheWindows().lastError, 0);
    EXPECT_EQ(TheWindows().WindowStack, stack);
    EXPECT_EQ(WindowDescriptor(5)->X1, five.X1);
    EXPECT_EQ(WindowDescriptor(5)->X2, five.X2);
    // The defines with illegal coordinates aim at number 6, which must stay free after them.
    EXPECT_EQ(WindowDescriptor(6), nullptr);
    EXPECT_EQ(CurrentWindow(), 0);
  }
}

TEST_F(WindowManagerTest, SelectingWindow0IsAllowedAndPrintsNothing) {
  Define(1, 10, 5, 30, 10);
  OpenWindow(1);
  SelectWindow(0);
  EXPECT_EQ(TheWindows().lastError, 0);
  EXPECT_EQ(CurrentWindow(), 0);
  // The text area widens from window 1's columns to the whole screen width.
  EXPECT_EQ(Scr().winX1, 1);
  EXPECT_EQ(Scr().winX2, 80);
}

TEST_F(WindowManagerTest, ShortHeapReportsTheBlockAndTheOperationsMessage) {
  struct Case {
    const char* what;
    // "open" needs 100 bytes and finds 99. "hide" has 100, but the open takes them and none are
    // left for the window's image. "display" has 200 and holds 100 after the hide; lowering the
    // limit by 100 leaves nothing for saving the screen beneath.
    std::size_t spare;  // heap left after window 1's WDR
    std::function<void()> prepare;
    std::function<void()> fail;
    std::string message;
  };
  // A 10 x 5 window needs 100 bytes of save buffer.
  const Case cases[] = {
      {"open", 99, [] {}, [] { OpenWindow(1); }, "Memory allocation error when opening window"},
      {"hide", 100, [] { OpenWindow(1); }, [] { HideWindow(1); },
       "Memory allocation error when hiding window"},
      {"display", 200,
       [] {
         OpenWindow(1);
         HideWindow(1);  // needs 200 bytes for a moment, then holds 100 again
         TheWindows().heapLimit -= 100;
       },
       [] { DisplayWindow(1); }, "Memory allocation error when displaying window"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Define(1, 31, 11, 40, 15, 0x07, SaveUnder | ClearOnOpen | TextOverFrame);
    // Set after Define, so the descriptor is already counted in heapUsed and `spare` is left for
    // save buffers alone.
    TheWindows().heapLimit = TheWindows().heapUsed + c.spare;
    c.prepare();
    // Sends both lines to rows 2 and 3 of the screen, clear of the window in rows 11 to 15.
    SelectWindow(0);
    Scr().GotoXY(1, 2);
    c.fail();
    EXPECT_EQ(RowText(2, 1, 54), "Ein Block von 100 Bytes kann nicht zugewiesen werden !");
    EXPECT_EQ(RowText(3, 1, int(c.message.size())), c.message);
  }
}

TEST_F(WindowManagerTest, FailedOpenLeavesTheWindowClosedAndTheScreenAlone) {
  FillPattern();
  const Snapshot before = Snap();
  Define(1, 31, 11, 40, 15);
  // Half of the 100 bytes that the 10 x 5 window needs for its save buffer.
  TheWindows().heapLimit = TheWindows().heapUsed + 50;
  OpenWindow(1);
  EXPECT_EQ(TheWindows().lastError, 11);
  EXPECT_FALSE(WindowDescriptor(1)->IsOpen());
  EXPECT_TRUE(TheWindows().WindowStack.empty());
  // Compares the window's rows only, since the error message itself changes the screen elsewhere.
  for (int y = 11; y <= 15; ++y) EXPECT_EQ(Scr().cells[y - 1], before[y - 1]) << y;
}

TEST_F(WindowManagerTest, WdrThatCannotBeAllocatedEndsTheProgram) {
  // This style runs the test again in a fresh child process. The lowered heap limit and the exit
  // stay in that child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TheWindows().heapLimit = TheWindows().heapUsed + kWdrBytes - 1;
        Define(1, 1, 1, 10, 10);
      },
      ::testing::ExitedWithCode(1), "");
}

// ---- hide and display -----------------------------------------------------------------------

TEST_F(WindowManagerTest, NoteWrittenUnderAHiddenWindowStaysAfterItCloses) {
  FillPattern();
  const Snapshot before = Snap();
  Define(1, 1, 1, 80, 25, 0x17, kStd, "Installation", kAlignCentre);
  OpenWindow(1);
  Scr().Write("inside");
  const Snapshot shown = Snap();
  HideWindow(1);
  EXPECT_EQ(Snap(), before);
  // Hiding has put the old screen back; writing through window 0 now changes what lies beneath
  // window 1.
  SelectWindow(0);
  Scr().GotoXY(1, 1);
  Scr().Write("note");
  DisplayWindow(1);
  // The window covers all 80 x 25 cells, so displaying it hides the note and gives the earlier
  // picture exactly.
  EXPECT_EQ(Snap(), shown);
  SelectWindow(1);
  // Lands right after "inside", which shows that the cursor survived the hide and display.
  Scr().Write("!");
  EXPECT_EQ(RowText(2, 2, 8), "inside!");
  CloseWindow(1);
  // Displaying must save the screen afresh: with the buffer from the first open, the close would
  // bring back the pattern in place of the note.
  EXPECT_EQ(RowText(1, 1, 4), "note");
  for (int x = 5; x <= 80; ++x) EXPECT_EQ(Scr().Get(x, 1), before[0][x - 1]);
}

TEST_F(WindowManagerTest, HidingAWindowBelowKeepsTheOneAbove) {
  FillPattern();
  const Snapshot before = Snap();
  Define(1, 5, 5, 30, 15, 0x1F);
  OpenWindow(1);
  Define(2, 20, 10, 50, 20, 0x2F);
  OpenWindow(2);
  const Snapshot both = Snap();
  HideWindow(1);
  EXPECT_EQ(CurrentWindow(), 2);
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) {
      // Window 2 keeps its whole rectangle, including columns 20 to 30 of rows 10 to 15, where it
      // overlaps window 1.
      const bool inTwo = x >= 20 && x <= 50 && y >= 10 && y <= 20;
      ASSERT_EQ(Scr().Get(x, y), inTwo ? both[y - 1][x - 1] : before[y - 1][x - 1]);
    }
  DisplayWindow(1);
  // Window 1 returns to its old place beneath window 2, not on top of it.
  EXPECT_EQ(Snap(), both);
  CloseWindow(2);
  HideWindow(1);
  CloseWindow(1);  // a hidden window closes without touching the screen
  EXPECT_EQ(Snap(), before);
  // Windows 0, 1 and 2 each keep a descriptor; closing a window releases its buffers but not its
  // definition.
  EXPECT_EQ(TheWindows().heapUsed, 3 * kWdrBytes);  // the save buffers are all released
}

// ---- delete, attributes, cursor -------------------------------------------------------------

TEST_F(WindowManagerTest, DeleteFreesTheNumberForANewDefinition) {
  Define(2, 1, 1, 10, 10);
  // Needed before the second Define, because a number still in use is refused as already defined.
  DeleteWindow(2);
  EXPECT_EQ(WindowDescriptor(2), nullptr);
  Define(2, 5, 5, 20, 20);
  EXPECT_EQ(TheWindows().lastError, 0);
  EXPECT_EQ(WindowDescriptor(2)->X1, 5);
}

TEST_F(WindowManagerTest, DefinitionCutsFrameTitleAndFooter) {
  // Exceeds the 80 characters that the title and footer keep; the frame string is one over its
  // limit of 8.
  const std::string longer(100, 'T');
  DefineWindow(1, {.X1 = 1,
                   .Y1 = 1,
                   .X2 = 80,
                   .Y2 = 25,
                   .Frame = "123456789",
                   .Title = longer,
                   .Footer = longer});
  const WDR& w = *WindowDescriptor(1);
  EXPECT_EQ(w.Frame, "12345678");
  EXPECT_EQ(w.Title.size(), 80u);
  EXPECT_EQ(w.Footer.size(), 80u);
  // The window was not opened, so these are the values a definition starts with.
  EXPECT_EQ(w.State, 0);
  EXPECT_EQ(w.CursorX, 1);
  EXPECT_EQ(w.CursorAttr, 0);
}

TEST_F(WindowManagerTest, MakeAttrAndCursor) {
  // The first argument is the foreground in the low four bits, the second the background in the
  // high four: 1 * 16 + 7 = 0x17. With 15 for both, all eight bits are set.
  EXPECT_EQ(MakeAttr(7, 1), 0x17);
  EXPECT_EQ(MakeAttr(14, 0), 0x0E);
  EXPECT_EQ(MakeAttr(15, 15), 0xFF);
  // The argument true hides and false shows; the flag and the screen's cursor shape must change
  // together.
  HideCursor(true);
  EXPECT_FALSE(CursorVisible());
  EXPECT_EQ(Scr().cursorShape, host::CursorShape::Hidden);
  HideCursor(false);
  EXPECT_TRUE(CursorVisible());
  EXPECT_EQ(Scr().cursorShape, host::CursorShape::Underline);
}

}  // namespace
