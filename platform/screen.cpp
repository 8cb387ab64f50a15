#include "platform/screen.h"

namespace host {
namespace {

bool OnScreen(int col, int row) {
  return col >= 1 && col <= kScreenCols && row >= 1 && row <= kScreenRows;
}

}  // namespace

void Screen::Reset() {
  // Saved first because the assignment zeroes the counter along with everything else.
  unsigned long changes = changeCount;
  *this = Screen{};
  changeCount = changes + 1;  // a renderer that skips unchanged screens must see this
}

Cell Screen::Get(int col, int row) const {
  if (!OnScreen(col, row)) return Cell{};
  return cells[row - 1][col - 1];
}

void Screen::Put(int col, int row, Cell cell) {
  if (!OnScreen(col, row)) return;
  cells[row - 1][col - 1] = cell;
  ++changeCount;
}

// The buffer needs a slot for every position, (x2-x1+1)*(y2-y1+1) cells; those off the screen are
// filled with blanks, which keeps the layout.
void Screen::ReadBlock(int x1, int y1, int x2, int y2, Cell* out) const {
  for (int row = y1; row <= y2; ++row)
    for (int col = x1; col <= x2; ++col) *out++ = Get(col, row);
}

void Screen::WriteBlock(int x1, int y1, int x2, int y2, const Cell* in) {
  for (int row = y1; row <= y2; ++row)
    for (int col = x1; col <= x2; ++col) Put(col, row, *in++);
}

void Screen::SetWindow(int x1, int y1, int x2, int y2) {
  if (!OnScreen(x1, y1) || !OnScreen(x2, y2) || x1 > x2 || y1 > y2) return;
  winX1 = x1, winY1 = y1, winX2 = x2, winY2 = y2;
  curX = curY = 1;
  ++changeCount;
}

void Screen::GotoXY(int x, int y) {
  // The limits are the window's size, not the screen's: columns 10 to 20 accept x from 1 to 11.
  if (x < 1 || y < 1 || x > winX2 - winX1 + 1 || y > winY2 - winY1 + 1) return;
  curX = x, curY = y;
  ++changeCount;
}

void Screen::LineFeed() {
  // On the bottom row the cursor stays and the text moves up instead. The column is kept either
  // way.
  if (winY1 + curY - 1 < winY2) {
    ++curY;
  } else {
    ScrollUp();
  }
}

void Screen::WriteChar(uint8_t ch) {
  switch (ch) {
    case 7:
      ++bellCount;
      ++changeCount;
      return;
    case 8:
      if (curX > 1) --curX;
      ++changeCount;
      return;
    case 10:
      LineFeed();
      ++changeCount;
      return;
    case 13:
      curX = 1;
      ++changeCount;
      return;
    default: break;
  }
  Put(winX1 + curX - 1, winY1 + curY - 1, Cell{ch, textAttr});
  if (winX1 + curX - 1 < winX2) {
    ++curX;
  } else {
    curX = 1;
    LineFeed();
  }
}

void Screen::Write(std::string_view cp437) {
  for (char c : cp437) WriteChar(static_cast<uint8_t>(c));
}

void Screen::WriteLn(std::string_view cp437) {
  Write(cp437);
  WriteChar(13);
  WriteChar(10);
}

void Screen::FillRows(int fromRow, int toRow) {
  for (int row = fromRow; row <= toRow; ++row)
    for (int col = winX1; col <= winX2; ++col) Put(col, row, Cell{' ', textAttr});
}

void Screen::MoveRows(int toRow, int fromRow) {
  for (int col = winX1; col <= winX2; ++col) Put(col, toRow, Get(col, fromRow));
}

void Screen::ClrScr() {
  FillRows(winY1, winY2);
  curX = curY = 1;
}

void Screen::ClrEol() {
  int row = winY1 + curY - 1;
  for (int col = winX1 + curX - 1; col <= winX2; ++col) Put(col, row, Cell{' ', textAttr});
}

void Screen::ScrollUp() {
  // Top down, so that each row is copied before it is overwritten.
  for (int row = winY1; row < winY2; ++row) MoveRows(row, row + 1);
  FillRows(winY2, winY2);
}

void Screen::InsLine() {
  int here = winY1 + curY - 1;
  // Bottom up for the same reason, as the rows move down here.
  for (int row = winY2; row > here; --row) MoveRows(row, row - 1);
  FillRows(here, here);
}

void Screen::DelLine() {
  int here = winY1 + curY - 1;
  for (int row = here; row < winY2; ++row) MoveRows(row, row + 1);
  FillRows(winY2, winY2);
}

void Screen::SetCursorShape(CursorShape shape) {
  cursorShape = shape;
  ++changeCount;
}

Screen& ActiveScreen() {
  static Screen screen;
  return screen;
}

}  // namespace host
