#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/screen.h"

// Turns the emulated screen into terminal output. Pure functions: no terminal is touched.
namespace host {

using CellGrid = std::array<std::array<Cell, kScreenCols>, kScreenRows>;

// What the terminal shows: the cells and the hardware cursor (screen position, shape).
struct Frame {
  CellGrid cells{};
  int cursorCol = 1, cursorRow = 1;
  CursorShape cursorShape = CursorShape::Underline;
  bool operator==(const Frame&) const = default;
};

struct RenderOptions {
  bool monochrome = false;
};

Frame FrameOf(const Screen& screen);

// The SGR sequence that selects a DOS attribute ("\x1b[0;37;40m").
std::string SgrFor(uint8_t attr, bool monochrome);

// Bytes that turn a terminal showing `previous` into one showing `next`: only changed cells,
// cursor moves where a run breaks, SGR only when the attribute changes, UTF-8 glyphs.
// With no previous frame (nullptr) the terminal state is unknown: clear and draw everything.
std::string RenderFrame(const Frame* previous, const Frame& next, const RenderOptions& options);

// The text left on the screen for printing at exit: UTF-8, one line per row, trailing blanks
// and trailing blank rows dropped.
std::string ScreenTextForExit(const Screen& screen);

}  // namespace host
