#pragma once
#include <string>
#include <vector>

#include "monitor/feed/broker_options.h"

// A charger's own pages: `monitor --remote URL/ROOT/NAME` as a child in the same terminal.
// The fleet view leaves the terminal to it and takes it back when it ends.
namespace fleet {

// The URL of one charger's prefix on the broker the view reads (never with a password).
std::string ChargerUrl(const mon::BrokerOptions& broker, const std::string& prefix);
// The monitor program beside this one: charger-monitor when installed, monitor/monitor in
// a build tree; "" when there is none.
std::string MonitorProgram(const std::string& selfPath);

struct PagesRun {
  bool started = false;
  int exitCode = 0;   // 128 + n after signal n
  std::string error;  // why it did not start
};

// Runs the program with the words and waits for it; the terminal is the child's meanwhile.
// A termination request of the view is passed on to the child.
PagesRun RunRemotePages(const std::string& program, const std::vector<std::string>& words);

}  // namespace fleet
