#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen.h"
#include "tests/support/scripted_input.h"
#include "toolkit/hot_zones.h"
#include "toolkit/input_events.h"
#include "toolkit/markup_dialog.h"
#include "toolkit/window_manager.h"
#include "window_test_support.h"

namespace markup_test {

// Characters of a screen row, columns x1..x2.
inline std::string ScreenText(int row, int x1 = 1, int x2 = host::kScreenCols) {
  std::string out;
  for (int x = x1; x <= x2; ++x) out += static_cast<char>(host::ActiveScreen().Get(x, row).ch);
  return out;
}
inline uint8_t AttrAt(int col, int row) { return host::ActiveScreen().Get(col, row).attr; }

// Row r of the current text area, trailing blanks removed.
inline std::string AreaRow(int r) {
  const host::Screen& s = host::ActiveScreen();
  std::string row = ScreenText(s.winY1 + r - 1, s.winX1, s.winX2);
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}
inline std::vector<std::string> AreaRows() {
  std::vector<std::string> rows;
  const host::Screen& s = host::ActiveScreen();
  for (int r = 1; r <= s.winY2 - s.winY1 + 1; ++r) rows.push_back(AreaRow(r));
  return rows;
}

// The toolkit's fresh start plus a fresh engine.
class MarkupTest : public tktest::ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    tk::ResetMarkup();
  }
  void TearDown() override {
    tk::ResetMarkup();
    ToolkitTest::TearDown();
  }
};

// One showing of a dialog as the onShown hook saw it.
struct Shown {
  std::string topic;
  std::vector<std::string> rows;  // inside rows, trailing blanks removed
  tk::WDR window;
  std::vector<tk::HotZone> zones;
};

// Keys still waiting anywhere (script or the toolkit's queue).
inline bool InputLeft() { return !hosttest::ScriptEmpty() || !tk::TheInput().KeyQueue.empty(); }

// Records every showing. A dialog shown with no input left gets an ESC, so that a chain that
// fails to close shows up as an extra showing instead of a hang.
inline void RecordShowings(std::vector<Shown>& log) {
  tk::TheMarkup().onShown = [&log](const std::string& topic, tk::ZoneList& zones) {
    log.push_back({topic, AreaRows(), *tk::WindowDescriptor(tk::kDialogWindow), zones.zones});
    if (!InputLeft()) tk::PushKey(27);
  };
}

}  // namespace markup_test
