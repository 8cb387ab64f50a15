/*
 * Keeps overlapping windows on one screen: with SaveUnder, the cells that an opening window covers
 * are saved and written back when it goes. The public operations pass the code of their Do...
 * function to WindowError, which records it and prints a message when it is not 0. To change a
 * window that lies below others, the visible ones above are hidden topmost first and redisplayed
 * afterwards through the same public calls. InitWindows has to run first, since it creates window
 * 0, the fallback for selection. The heap is a byte count only; the cells themselves live in
 * vectors.
 */
#include "toolkit/window_manager.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/exit_hooks.h"
#include "platform/terminal.h"

namespace tk {
namespace {

// The index is the code that the Do... functions return, so an entry inserted or moved changes
// what the codes after it print.
constexpr std::string_view kMessages[] = {
    "",
    "Attempt to redefine Window 0",
    "Memory allocation error when creating WDR",
    "Attempt to redefine an already defined window",
    "Illegal window coordinates",
    "Attempt to delete Window 0",
    "Attempt to delete an undefined window",
    "Attempt to delete an open window",
    "Attempt to reopen Window 0",
    "Attempt to open an undefined window",
    "Attempt to open an already opened window",
    "Memory allocation error when opening window",
    "Attempt to close Window 0",
    "Attempt to close an undefined window",
    "Attempt to close an already closed window",
    "Attempt to select an undefined window",
    "Attempt to select a closed window",
    "Attampt to select a hidden window",
    "Attempt to hide Window 0",
    "Attempt to hide an undefined window",
    "Attempt to hide a closed window",
    "Attempt to hide a hidden window",
    "Memory allocation error when hiding window",
    "Attempt to display Window 0",
    "Attempt to display an undefined window",
    "Attempt to dislay a closed window",
    "Attempt to display a non-hidden window",
    "Memory allocation error when displaying window",
};
constexpr int kMessageCount = static_cast<int>(std::size(kMessages));

using host::Scr;

WDR* Find(int number) {
  if (number < 0 || number > kMaxWindow) return nullptr;
  auto& entry = TheWindows().WindowTable[number];
  return entry ? &*entry : nullptr;
}

std::size_t CellCount(const WDR& w) {
  return static_cast<std::size_t>(w.X2 - w.X1 + 1) * static_cast<std::size_t>(w.Y2 - w.Y1 + 1);
}
// Two bytes per cell, character and attribute. The same figure is charged and released, so a
// window's rectangle must not change while it holds a buffer.
std::size_t BufferBytes(const WDR& w) { return CellCount(w) * 2; }

std::vector<host::Cell> ReadCells(const WDR& w) {
  std::vector<host::Cell> cells(CellCount(w));
  Scr().ReadBlock(w.X1, w.Y1, w.X2, w.Y2, cells.data());
  return cells;
}

void WriteCells(const WDR& w, const std::vector<host::Cell>& cells) {
  if (cells.size() == CellCount(w)) Scr().WriteBlock(w.X1, w.Y1, w.X2, w.Y2, cells.data());
}

void ReleaseBuffer(WDR& w) {
  if (!w.SaveBuffer) return;
  HeapRelease(BufferBytes(w));
  w.SaveBuffer.reset();
}

// The eight frame positions; a short frame repeats its last character.
std::string FramePositions(std::string_view frame) {
  std::string pos(frame.empty() ? std::string_view(" ") : frame);
  pos.resize(8, pos.back());
  return pos;
}

std::vector<host::Cell> FrameLine(const WDR& w, uint8_t left, uint8_t mid, uint8_t right,
                                  std::string_view text, uint8_t textAttr, uint8_t align) {
  // A defined window is at least one column wide; the bound also tells the compiler so.
  const int width = std::max(w.X2 - w.X1 + 1, 1);
  std::vector<host::Cell> line(static_cast<std::size_t>(width), host::Cell{mid, w.FrameAttr});
  line.front() = host::Cell{left, w.FrameAttr};
  line.back() = host::Cell{right, w.FrameAttr};
  const int len = static_cast<int>(text.size());
  // Columns count from 1 and the corners stay free. At width 20 a text of 6 starts at (20 - 6) / 2
  // + 1 = 8 when centred, and at 14, ending at 19, when right-aligned.
  int start = 2;
  if (align == kAlignCentre) start = (width - len) / 2 + 1;
  if (align == kAlignRight) start = width - len;
  start = std::max(start, 2);
  for (int i = 0; i < len && start + i <= width - 1; ++i)
    line[start + i - 1] = host::Cell{static_cast<uint8_t>(text[i]), textAttr};
  return line;
}

void DrawFrame(const WDR& w) {
  const std::string p = FramePositions(w.Frame);
  // Frame positions count from 1 and run clockwise from the top left corner: 3 is top right, 5
  // bottom right, 7 bottom left, 8 the left side.
  auto u = [&](int i) { return static_cast<uint8_t>(p[i - 1]); };
  auto top = FrameLine(w, u(1), u(2), u(3), w.Title, w.TitleAttr, w.TitleAlign);
  auto bottom = FrameLine(w, u(7), u(6), u(5), w.Footer, w.FooterAttr, w.FooterAlign);
  for (int y = w.Y1 + 1; y < w.Y2; ++y) {
    Scr().Put(w.X1, y, host::Cell{u(8), w.FrameAttr});
    Scr().Put(w.X2, y, host::Cell{u(4), w.FrameAttr});
  }
  Scr().WriteBlock(w.X1, w.Y1, w.X2, w.Y1, top.data());
  Scr().WriteBlock(w.X1, w.Y2, w.X2, w.Y2, bottom.data());
}

bool HasInside(const WDR& w) { return w.X2 - w.X1 >= 2 && w.Y2 - w.Y1 >= 2; }

Rect Inside(const WDR& w) {
  // A frame too small to have an inside leaves the text on the frame.
  if (!HasInside(w)) return {w.X1, w.Y1, w.X2, w.Y2};
  return {w.X1 + 1, w.Y1 + 1, w.X2 - 1, w.Y2 - 1};
}

void SetArea(const Rect& r) { Scr().SetWindow(r.x1, r.y1, r.x2, r.y2); }

// Must run before the area or attribute is changed for another window; DoSelect restores what is
// stored here.
void SaveCursorOfCurrent() {
  if (WDR* cur = Find(TheWindows().currentWindow)) {
    cur->CursorX = Scr().WhereX();
    cur->CursorY = Scr().WhereY();
    cur->CursorAttr = Scr().Attr();
  }
}

// Takes the visible windows above `number` off the screen, topmost first; returns those
// that were taken off, topmost first.
std::vector<int> TakeOffAbove(int number) {
  const auto& stack = TheWindows().WindowStack;
  auto at = std::find(stack.begin(), stack.end(), number);
  std::vector<int> above(at == stack.end() ? stack.end() : at + 1, stack.end());
  std::vector<int> removed;
  // Going from the top down, a HideWindow call normally finds no visible window above its own and
  // has nothing further to remove.
  for (auto it = above.rbegin(); it != above.rend(); ++it) {
    WDR* w = Find(*it);
    if (!w || w->IsHidden()) continue;
    HideWindow(*it);
    // Hiding can fail for lack of heap; a window still on the screen must not be redisplayed.
    if (w->IsHidden()) removed.push_back(*it);
  }
  return removed;
}

// Bottom first, the reverse of the removal, so that each window saves the cells of those already
// back beneath it.
void PutBack(const std::vector<int>& removed) {
  for (auto it = removed.rbegin(); it != removed.rend(); ++it) DisplayWindow(*it);
}

void ReselectUnlessHidden(int number) {
  WDR* w = Find(number);
  // DoClose redisplays others while the closing window is still current but no longer open; the
  // test avoids an error message then.
  if (w && w->IsOpen() && !w->IsHidden()) SelectWindow(number);
}

bool FitsScreen(int x1, int y1, int x2, int y2) {
  const auto& wm = TheWindows();
  auto inX = [&](int x) { return x >= 1 && x <= wm.ScreenColumns; };
  auto inY = [&](int y) { return y >= 1 && y <= wm.ScreenRows; };
  return inX(x1) && inX(x2) && inY(y1) && inY(y2) && x1 <= x2 && y1 <= y2;
}

// The host screen has one fixed mode; there is no mode a program could choose first.
void ReadScreenSize() {
  auto& wm = TheWindows();
  wm.ScreenColumns = host::kScreenCols;
  wm.ScreenRows = host::kScreenRows;
}

void FailWdrAllocation() {
  WindowError(2);
  host::ExitProgram(1);
}

int DoDefine(int number, WDR&& w) {
  auto& wm = TheWindows();
  if (number <= 0 || number > kMaxWindow) return 1;
  const bool onlyWindow0 = std::none_of(wm.WindowTable.begin() + 1, wm.WindowTable.end(),
                                        [](const auto& e) { return e.has_value(); });
  // Window 0 follows the screen size only while no other window is defined. This comes before
  // FitsScreen, which uses the size just read.
  if (onlyWindow0 && wm.WindowTable[0]) {
    ReadScreenSize();
    wm.WindowTable[0]->X2 = wm.ScreenColumns;
    wm.WindowTable[0]->Y2 = wm.ScreenRows;
  }
  if (!FitsScreen(w.X1, w.Y1, w.X2, w.Y2)) return 4;
  if (wm.WindowTable[number]) return 3;
  // Charged after the checks, so a refused definition costs nothing; DoDelete gives the bytes
  // back.
  if (!HeapAllocate(kWdrBytes)) FailWdrAllocation();
  wm.WindowTable[number] = std::move(w);
  return 0;
}

int DoOpen(int number) {
  auto& wm = TheWindows();
  if (number == 0) return 8;
  WDR* w = Find(number);
  if (!w) return 9;
  if (w->IsOpen()) return 10;
  // The covered cells must be read before the frame is drawn. A refused allocation leaves the
  // window closed.
  if (w->Flags & SaveUnder) {
    if (!HeapAllocate(BufferBytes(*w))) return 11;
    w->SaveBuffer = ReadCells(*w);
  }
  SaveCursorOfCurrent();
  if (w->Flags & Framed) DrawFrame(*w);
  Scr().SetAttr(w->Colour);
  // A frame without an inside has nothing to clear.
  if ((w->Flags & ClearOnOpen) && (!(w->Flags & Framed) || HasInside(*w))) {
    // TextArea would not do here: with TextOverFrame it is the whole rectangle, and ClrScr would
    // wipe the frame just drawn.
    SetArea((w->Flags & Framed) ? Inside(*w) : Rect{w->X1, w->Y1, w->X2, w->Y2});
    Scr().ClrScr();
  }
  SetArea(TextArea(*w));
  w->State = kStateOpen;
  wm.currentWindow = number;
  wm.WindowStack.push_back(number);
  return 0;
}

// Moves the output area, cursor and attribute only. The stack keeps its order, so a selected
// window can still lie beneath others.
int DoSelect(int number) {
  auto& wm = TheWindows();
  WDR* w = Find(number);
  if (!w) return 15;
  if (!w->IsOpen()) return 16;
  if (w->IsHidden() && number != 0) return 17;
  SaveCursorOfCurrent();
  SetArea(TextArea(*w));
  Scr().GotoXY(w->CursorX, w->CursorY);
  Scr().SetAttr(w->CursorAttr);
  wm.currentWindow = number;
  return 0;
}

// The visible window nearest the top of the stack, or window 0.
int TopVisibleWindow() {
  const auto& stack = TheWindows().WindowStack;
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    const WDR* w = Find(*it);
    if (w && !w->IsHidden()) return *it;
  }
  return 0;
}

int DoClose(int number) {
  auto& wm = TheWindows();
  if (number == 0) return 12;
  WDR* w = Find(number);
  if (!w) return 13;
  if (!w->IsOpen()) return 14;
  const int before = wm.currentWindow;
  const auto removed = TakeOffAbove(number);
  // While hidden, SaveBuffer holds the window's own cells; writing them would bring it back on the
  // screen.
  if (!w->IsHidden() && (w->Flags & SaveUnder) && w->SaveBuffer) WriteCells(*w, *w->SaveBuffer);
  ReleaseBuffer(*w);
  w->State = 0;
  PutBack(removed);
  // Has to precede TopVisibleWindow, which checks for hidden but not for open and would pick the
  // closed window again.
  std::erase(wm.WindowStack, number);
  if (before == number)
    SelectWindow(TopVisibleWindow());
  else
    ReselectUnlessHidden(before);
  return 0;
}

int DoHide(int number) {
  if (number == 0) return 18;
  WDR* w = Find(number);
  if (!w) return 19;
  if (!w->IsOpen()) return 20;
  if (w->IsHidden()) return 21;
  const int before = TheWindows().currentWindow;
  const auto removed = TakeOffAbove(number);
  if ((w->Flags & SaveUnder) && w->SaveBuffer) {
    // Both buffers exist during the exchange, so the full size is charged once more; ReleaseBuffer
    // then takes it off, and the total ends unchanged.
    if (!HeapAllocate(BufferBytes(*w))) return 22;
    auto own = ReadCells(*w);
    WriteCells(*w, *w->SaveBuffer);
    ReleaseBuffer(*w);
    w->SaveBuffer = std::move(own);
  }
  // Without SaveUnder this mark is all that happens to the window itself; its cells stay on the
  // screen. The stack entry remains, so DisplayWindow returns it to the same level.
  w->State |= kStateHidden;
  PutBack(removed);
  ReselectUnlessHidden(before);
  return 0;
}

int DoDisplay(int number) {
  if (number == 0) return 23;
  WDR* w = Find(number);
  if (!w) return 24;
  if (!w->IsOpen()) return 25;
  if (!w->IsHidden()) return 26;
  const int before = TheWindows().currentWindow;
  const auto removed = TakeOffAbove(number);
  if ((w->Flags & SaveUnder) && w->SaveBuffer) {
    if (!HeapAllocate(BufferBytes(*w))) return 27;
    // The screen may have changed while the window was hidden, so the covered cells are read
    // afresh.
    auto under = ReadCells(*w);
    WriteCells(*w, *w->SaveBuffer);
    ReleaseBuffer(*w);
    w->SaveBuffer = std::move(under);
  }
  w->State &= static_cast<uint8_t>(~kStateHidden);
  PutBack(removed);
  ReselectUnlessHidden(before);
  return 0;
}

// Refuses open windows, whose covered cells would be lost with the buffer. Once the entry is
// reset, the number can be defined anew.
int DoDelete(int number) {
  if (number == 0) return 5;
  WDR* w = Find(number);
  if (!w) return 6;
  if (w->IsOpen()) return 7;
  ReleaseBuffer(*w);
  HeapRelease(kWdrBytes);
  TheWindows().WindowTable[number].reset();
  return 0;
}

}  // namespace

WindowManager& TheWindows() {
  static WindowManager state;
  return state;
}

void ResetWindows() { TheWindows() = WindowManager{}; }

void InitWindows() {
  auto& wm = TheWindows();
  ReadScreenSize();
  for (auto& entry : wm.WindowTable) entry.reset();
  // The count starts again, with window 0's record as its first charge; heapLimit is kept.
  wm.heapUsed = 0;
  wm.lastError = 0;
  if (!HeapAllocate(kWdrBytes)) FailWdrAllocation();
  WDR w0;
  w0.X2 = wm.ScreenColumns;
  w0.Y2 = wm.ScreenRows;
  w0.Colour = w0.CursorAttr = Scr().Attr();
  // Marked open so that DoSelect accepts it, yet kept out of WindowStack: TopVisibleWindow falls
  // back to it when the stack offers none.
  w0.State = kStateOpen;
  wm.WindowTable[0] = std::move(w0);
  wm.currentWindow = 0;
  wm.WindowStack.clear();
  wm.monochrome = host::TerminalMonochrome();
}

void DefineWindow(int number, const WindowSpec& spec) {
  WDR w;
  w.X1 = spec.X1;
  w.Y1 = spec.Y1;
  w.X2 = spec.X2;
  w.Y2 = spec.Y2;
  w.Colour = spec.Colour;
  w.Frame = std::string(spec.Frame.substr(0, 8));
  w.Title = std::string(spec.Title.substr(0, 80));
  w.Footer = std::string(spec.Footer.substr(0, 80));
  w.TitleAlign = spec.TitleAlign;
  w.FooterAlign = spec.FooterAlign;
  w.FrameAttr = spec.FrameAttr;
  w.TitleAttr = spec.TitleAttr;
  w.FooterAttr = spec.FooterAttr;
  w.Flags = spec.Flags;
  WindowError(DoDefine(number, std::move(w)));
}

void OpenWindow(int number) { WindowError(DoOpen(number)); }
void SelectWindow(int number) { WindowError(DoSelect(number)); }
void CloseWindow(int number) { WindowError(DoClose(number)); }
void DeleteWindow(int number) { WindowError(DoDelete(number)); }
void HideWindow(int number) { WindowError(DoHide(number)); }
void DisplayWindow(int number) { WindowError(DoDisplay(number)); }

int CurrentWindow() { return TheWindows().currentWindow; }

const WDR* WindowDescriptor(int number) { return Find(number); }

Rect TextArea(const WDR& w) {
  if ((w.Flags & Framed) && !(w.Flags & TextOverFrame)) return Inside(w);
  return {w.X1, w.Y1, w.X2, w.Y2};
}

uint8_t MakeAttr(int foreground, int background) {
  // Foreground in the low four bits, background in the high four: 14 on 1 gives 14 + 16 = 30.
  return static_cast<uint8_t>((foreground & 15) + 16 * (background & 15));
}

void HideCursor(bool hide) {
  Scr().cursorShape = hide ? host::CursorShape::Hidden : host::CursorShape::Underline;
}

bool CursorVisible() { return Scr().cursorShape != host::CursorShape::Hidden; }

std::string_view WindowMessage(int code) {
  return code > 0 && code < kMessageCount ? kMessages[code] : std::string_view();
}

void WindowError(int code) {
  // Nested operations record their own codes, but the outer call's WindowError runs last and its
  // code remains.
  TheWindows().lastError = code;
  if (code != 0) Scr().WriteLn(WindowMessage(code));
}

bool HeapAllocate(std::size_t bytes) {
  auto& wm = TheWindows();
  if (bytes == 0) return true;
  // The remainder is clamped to 0 in case the limit lies below the use, and comparing with it
  // avoids a sum that could overflow. A limit of 1000 with 900 used leaves 100, so 190 is refused.
  if (bytes > wm.heapLimit - std::min(wm.heapUsed, wm.heapLimit)) {
    Scr().WriteLn("Ein Block von " + std::to_string(bytes) +
                  " Bytes kann nicht zugewiesen werden !");
    return false;
  }
  wm.heapUsed += bytes;
  return true;
}

void HeapRelease(std::size_t bytes) {
  auto& wm = TheWindows();
  wm.heapUsed -= std::min(bytes, wm.heapUsed);
}

std::size_t MemAvail() {
  const auto& wm = TheWindows();
  return wm.heapLimit - std::min(wm.heapUsed, wm.heapLimit);
}

}  // namespace tk
