#pragma once
#include <string>

#include "fleet/fleet_options.h"
#include "fleet/fleet_screen.h"
#include "fleet/fleet_table.h"
#include "fleet/message_source.h"
#include "fleet/table_cursor.h"
#include "monitor/feed/broker_options.h"

// The fleet view's loop: messages into the table, the table onto the screen, keys and the
// mouse onto the selection; F1 help, RETURN a charger's pages, F10 the end.
namespace fleet {

constexpr int kRefusedExitCode = 13;

struct FleetView {
  FleetOptions options;
  mon::BrokerOptions broker;
  std::string monitorProgram;  // "" when RETURN has nothing to start
  FleetTable table;
  TableCursor cursor;
  ScreenTexts texts;
  uint8_t mouseButtons = 0;  // as last read, to see a press
};

// Runs until F10, Ctrl-C or a termination signal (0), or a refusal of the broker (13).
int RunFleetView(FleetView& view, MessageSource& source);

// One pass without waiting: takes the messages, draws, acts on one key or click. False once
// the view should end. For tests.
bool FleetPass(FleetView& view, MessageSource& source);

}  // namespace fleet
