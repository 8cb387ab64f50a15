#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "tests/support/scripted_input.h"
#include "tests/support/toolkit_reset.h"

namespace tktest {

// A fresh headless screen, window manager, key queue, wait settings and mouse.
class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::UseFakeClock(host::DateTime{});
    ResetToolkit();
  }
  void TearDown() override {
    hosttest::ResetHeadless();
    host::UseRealClock();
  }

  static host::Screen& Scr() { return host::ActiveScreen(); }

  // Characters of screen row `row` from column x1 to x2.
  static std::string RowText(int row, int x1 = 1, int x2 = host::kScreenCols) {
    std::string s;
    for (int x = x1; x <= x2; ++x) s += static_cast<char>(Scr().Get(x, row).ch);
    return s;
  }

  // A pattern in which every cell differs from its neighbours.
  static void FillPattern() {
    for (int y = 1; y <= host::kScreenRows; ++y)
      for (int x = 1; x <= host::kScreenCols; ++x)
        Scr().Put(x, y,
                  host::Cell{static_cast<uint8_t>('A' + (x + 3 * y) % 26),
                             static_cast<uint8_t>((x * 7 + y * 3) % 128)});
  }

  using Snapshot = decltype(host::Screen::cells);
  static Snapshot Snap() { return Scr().cells; }
};

}  // namespace tktest
