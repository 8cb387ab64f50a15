#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace host {

constexpr int kScreenCols = 80;
constexpr int kScreenRows = 25;

// One character cell: CP437 byte and attribute (foreground + 16 * background, bit 7 blink).
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;
  bool operator==(const Cell&) const = default;
};

enum class CursorShape : uint8_t { Hidden, Underline, Block };

// The emulated video memory plus a DOS-console text area (window, cursor, attribute).
// Coordinates are 1-based everywhere: screen columns 1..80, rows 1..25; the cursor
// counts from 1 inside the text area.
struct Screen {
  std::array<std::array<Cell, kScreenCols>, kScreenRows> cells{};

  // Text area (screen coordinates of its corners).
  int winX1 = 1, winY1 = 1, winX2 = kScreenCols, winY2 = kScreenRows;
  int curX = 1, curY = 1;  // inside the text area
  uint8_t textAttr = 7;
  CursorShape cursorShape = CursorShape::Underline;
  unsigned bellCount = 0;  // BEL characters written so far
  unsigned long changeCount =
      0;  // bumped on every write, for renderers that want to skip idle passes

  void Reset();

  // Cells by screen position; positions outside the screen read as a blank and are not written.
  Cell Get(int col, int row) const;
  void Put(int col, int row, Cell cell);
  // Row-by-row block copy of the rectangle (corners included).
  void ReadBlock(int x1, int y1, int x2, int y2, Cell* out) const;
  void WriteBlock(int x1, int y1, int x2, int y2, const Cell* in);

  // Text area operations, as the DOS console does them.
  void SetWindow(int x1, int y1, int x2, int y2);  // ignored when out of range; homes the cursor
  void GotoXY(int x, int y);                       // ignored when outside the area
  int WhereX() const { return curX; }
  int WhereY() const { return curY; }
  void SetAttr(uint8_t attr) { textAttr = attr; }
  uint8_t Attr() const { return textAttr; }
  void WriteChar(uint8_t ch);  // BEL, CR, LF, BS act; every other byte is a glyph
  void Write(std::string_view cp437);
  void WriteLn(std::string_view cp437 = {});  // text, CR, LF
  void ClrScr();    // area to blanks in the current attribute, cursor home
  void ClrEol();    // from the cursor to the area's right edge
  void ScrollUp();  // the area one line up, blank bottom line
  void InsLine();
  void DelLine();
  void SetCursorShape(CursorShape shape);
  // Screen position of the cursor.
  int CursorCol() const { return winX1 + curX - 1; }
  int CursorRow() const { return winY1 + curY - 1; }

 private:
  void LineFeed();
  void FillRows(int fromRow, int toRow);
  void MoveRows(int toRow, int fromRow);
};

// The program's screen. Tests reset it with ActiveScreen().Reset().
Screen& ActiveScreen();
// The short name that drawing code uses (`using host::Scr;`).
inline Screen& Scr() { return ActiveScreen(); }

}  // namespace host
