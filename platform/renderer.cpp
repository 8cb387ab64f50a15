#include "platform/renderer.h"

#include "platform/cp437.h"

namespace host {
namespace {

// DOS colour bits are blue, green, red; ANSI numbers them red, green, blue.
int AnsiColour(int dos) { return ((dos & 1) << 2) | (dos & 2) | ((dos & 4) >> 2); }

// Brightness of the 16 DOS colours, for choosing monochrome styles.
constexpr int kLuma[16] = {0, 1, 4, 5, 2, 3, 4, 7, 3, 4, 8, 9, 6, 7, 10, 11};

std::string MonoSgr(uint8_t attr) {
  int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  std::string s = "\x1b[0";
  bool reverse = kLuma[bg] > kLuma[fg];
  if ((fg & 8) && !reverse) s += ";1";
  if (fg == 1 && bg == 0) s += ";4";  // blue on black is underlined text on a monochrome adapter
  if (attr & 0x80) s += ";5";
  if (reverse) s += ";7";
  if (fg == bg) s += ";8";
  return s + "m";
}

std::string ColourSgr(uint8_t attr) {
  int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  std::string s = "\x1b[0;";
  s += std::to_string((fg & 8 ? 90 : 30) + AnsiColour(fg & 7));
  s += ";";
  s += std::to_string(40 + AnsiColour(bg));
  if (attr & 0x80) s += ";5";
  return s + "m";
}

void MoveTo(std::string& out, int col, int row) {
  out += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

void AppendGlyph(std::string& out, uint8_t ch) {
  AppendUtf8(out, ch == 0 ? U' ' : Cp437ToUnicode(ch));
}

std::string CursorShapeSeq(CursorShape shape) {
  switch (shape) {
    case CursorShape::Block: return "\x1b[2 q";
    case CursorShape::Underline: return "\x1b[4 q";
    case CursorShape::Hidden: break;
  }
  return "";
}

// `drew`: cells were written (the cursor moved); `hid`: the cursor was hidden for that.
void RenderCursor(std::string& out, const Frame* previous, const Frame& next, bool drew, bool hid) {
  bool visible = next.cursorShape != CursorShape::Hidden;
  bool wasVisible = previous && previous->cursorShape != CursorShape::Hidden;
  if (!visible) {
    if (!previous || (wasVisible && !hid)) out += "\x1b[?25l";
    return;
  }
  if (!previous || drew || previous->cursorCol != next.cursorCol ||
      previous->cursorRow != next.cursorRow)
    MoveTo(out, next.cursorCol, next.cursorRow);
  if (!previous || previous->cursorShape != next.cursorShape)
    out += CursorShapeSeq(next.cursorShape);
  if (!wasVisible || hid) out += "\x1b[?25h";
}

}  // namespace

Frame FrameOf(const Screen& screen) {
  Frame f;
  f.cells = screen.cells;
  f.cursorCol = screen.CursorCol();
  f.cursorRow = screen.CursorRow();
  if (f.cursorCol < 1 || f.cursorCol > kScreenCols || f.cursorRow < 1 || f.cursorRow > kScreenRows)
    f.cursorShape = CursorShape::Hidden;
  else
    f.cursorShape = screen.cursorShape;
  return f;
}

std::string SgrFor(uint8_t attr, bool monochrome) {
  return monochrome ? MonoSgr(attr) : ColourSgr(attr);
}

std::string RenderFrame(const Frame* previous, const Frame& next, const RenderOptions& options) {
  std::string out;
  bool cursorShown = previous && previous->cursorShape != CursorShape::Hidden;
  if (!previous) out += "\x1b[0m\x1b[2J";
  int attr = -1;  // unknown at the start of every pass
  bool drew = false;
  for (int row = 0; row < kScreenRows; ++row) {
    int at = -1;  // column (0-based) the terminal cursor is at in this row, -1 unknown
    for (int col = 0; col < kScreenCols; ++col) {
      const Cell& cell = next.cells[row][col];
      if (previous && previous->cells[row][col] == cell) continue;
      if (!drew && cursorShown) out += "\x1b[?25l";  // no cursor flicker through the update
      drew = true;
      if (at != col) MoveTo(out, col + 1, row + 1);
      if (cell.attr != attr) {
        out += SgrFor(cell.attr, options.monochrome);
        attr = cell.attr;
      }
      AppendGlyph(out, cell.ch);
      at = col + 1 < kScreenCols ? col + 1 : -1;  // the last column leaves a pending wrap
    }
  }
  RenderCursor(out, previous, next, drew, drew && cursorShown);
  return out;
}

std::string ScreenTextForExit(const Screen& screen) {
  std::string text;
  size_t keep = 0;  // length of text up to the last non-blank row
  for (int row = 1; row <= kScreenRows; ++row) {
    int last = 0;
    for (int col = 1; col <= kScreenCols; ++col) {
      uint8_t ch = screen.Get(col, row).ch;
      if (ch != ' ' && ch != 0) last = col;
    }
    for (int col = 1; col <= last; ++col) AppendGlyph(text, screen.Get(col, row).ch);
    if (last > 0) keep = text.size();
    text += '\n';
  }
  text.resize(keep);
  if (!text.empty()) text += '\n';
  return text;
}

}  // namespace host
