/*
 * Feeds receiver events to ShowReceiverEvent one case at a time and checks the text left on the
 * active host screen. Each case gets a new CoreSession and a reset screen, so no profile, setting
 * or character carries over to the next. Row reads the result back, and an empty expectation means
 * that nothing may have been drawn.
 */
#include <string>

#include <gtest/gtest.h>

#include "monitor/core/core_session.h"
#include "monitor/core/tag_table.h"
#include "monitor/screens/receiver_display.h"
#include "platform/screen.h"

namespace mon {
namespace {

// Trailing blanks are kept, so column c is at index c - 1 and an empty row equals kScreenCols
// spaces.
std::string Row(int row) {
  std::string text;
  for (int col = 1; col <= host::kScreenCols; ++col)
    text.push_back(static_cast<char>(host::ActiveScreen().Get(col, row).ch));
  return text;
}

int MotorControllerProfile(TagTableState& tags) {
  LinkProfile p;
  p.reportWords = 14;
  p.baud = 19200;
  p.table = EmptyTagTable(14);
  return RegisterProfile(tags, p);
}

struct DisplayCase {
  const char* what;
  ReceiverEvent event;
  bool debug;
  bool motorControllerPage;  // its page is drawn, with the rows at the top
  int row, column;
  std::string shown;  // "" : the screen stays blank
};

// Timeouts and notices at the cursor (row 10 here), resyncs on the debug line.
TEST(ReceiverDisplay, EachEventWhereThePageHasItsPlace) {
  // clang-format off
  const DisplayCase cases[] = {
      {"timeout COM1", {.kind = ReceiverEventKind::Timeout, .port = 1}, false, false, 10, 1,
       ">>>Timeout<<<"},
      {"timeout COM2", {.kind = ReceiverEventKind::Timeout, .port = 2}, false, false, 10, 1,
       "<<<Timeout>>>"},
      {"notice", {.kind = ReceiverEventKind::LineNotice, .text = "another device"}, false, false,
       10, 1, "another device"},
      {"resync", {.kind = ReceiverEventKind::Resync, .profile = 1, .count = 3}, true, false, 25,
       68, " 3rs@9600"},
      {"resync without debug", {.kind = ReceiverEventKind::Resync, .profile = 1, .count = 3},
       false, false, 25, 68, ""},
      {"resync on the motor controller's page", {.kind = ReceiverEventKind::Resync, .count = 4},
       true, true, 2, 68, " 4rs@19200"},
      {"resync of the motor controller, waiting", {.kind = ReceiverEventKind::Resync, .count = 4},
       true, false, 25, 68, " 4rs@19200"},
      {"device on", {.kind = ReceiverEventKind::DeviceOn}, true, false, 10, 1, ""},
  };
  // clang-format on
  for (const DisplayCase& c : cases) {
    SCOPED_TRACE(c.what);
    CoreSession session;
    host::ActiveScreen().Reset();
    session.settings.debugMode = c.debug;
    ReceiverEvent event = c.event;
    // Profile 0 in a resync case stands for the motor controller, whose id exists only once it is
    // registered in this session's table.
    if (c.event.kind == ReceiverEventKind::Resync && c.event.profile == 0)
      event.profile = static_cast<int16_t>(MotorControllerProfile(session.tags));
    // Needs the id registered just above; locking it moves the expected text from row 25 to row 2.
    if (c.motorControllerPage) session.tags.lockedProfile = event.profile;
    // Column 5, while the cases expect column 1: the text has to start at the left edge of the
    // cursor's row.
    host::ActiveScreen().GotoXY(5, 10);
    ShowReceiverEvent(session, event);
    const std::string row = Row(c.row);
    // Rows 10 and 25 are both checked, whichever row the case names.
    if (c.shown.empty()) {
      EXPECT_EQ(Row(10), std::string(host::kScreenCols, ' '));
      EXPECT_EQ(Row(25), std::string(host::kScreenCols, ' '));
    } else {
      EXPECT_EQ(row.substr(static_cast<size_t>(c.column - 1), c.shown.size()), c.shown);
    }
  }
}

}  // namespace
}  // namespace mon
