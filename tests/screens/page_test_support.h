#pragma once
#include <gtest/gtest.h>

#include <string>

#include "monitor/screens/screen_session.h"
#include "platform/exit_hooks.h"
#include "tests/toolkit/window_test_support.h"
#include "toolkit/markup_dialog.h"

namespace pagetest {

// The toolkit's fresh start and a fresh session: default settings, the shipped profiles, a
// fresh receiver and an empty help context.
class PageTest : public tktest::ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    tk::ResetMarkup();
  }
  void TearDown() override {
    tk::ResetMarkup();
    host::ClearTerminationRequest();
    ToolkitTest::TearDown();
  }

  // The row without its trailing blanks.
  static std::string Trimmed(int row) {
    std::string s = RowText(row);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  static uint8_t AttrAt(int col, int row) { return Scr().Get(col, row).attr; }

  mon::ScreenSession session;
};

}  // namespace pagetest
