#pragma once
#include <string>

// The bytes a terminal in SGR mouse mode sends for the left button, for tests that type
// clicks into a program's pane.
namespace e2e {

// A press or a release of the left button at a cell (1-based column and row).
inline std::string LeftButton(int col, int row, bool release) {
  return "\x1b[<0;" + std::to_string(col) + ";" + std::to_string(row) + (release ? "m" : "M");
}

// A press and its release in one write.
inline std::string Click(int col, int row) {
  return LeftButton(col, row, false) + LeftButton(col, row, true);
}

}  // namespace e2e
