#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "monitor/feed/broker_options.h"

// The monitor's Linux words beside its DOS option words: --help, --version, --headless,
// --json, --json-every N and --user NAME. They are taken out before the option words are applied.
namespace mon {

// --json-every LOGSEC: the lines follow the data log's interval.
constexpr int kJsonEveryLogInterval = -1;

struct ProgramOptions {
  bool help = false;
  bool version = false;
  bool headless = false;
  bool json = false;
  int jsonEvery = 0;                 // --json-every: seconds between lines, 0 every report
  std::string user;                  // --user NAME: the on/off log's name in a headless run
  BrokerWords broker;                // --publish URL and its credential and TLS words
  std::string remote;                // --remote URL: the pages of a charger at a broker
  std::string spool;                 // --spool DIR
  std::string spoolMax;              // --spool-max SIZE
  std::vector<std::string> words;    // the program name, then the DOS option words
  std::vector<std::string> unknown;  // words that start with "--" and are none of ours
  std::string error;                 // bad use of our words ("--user needs a name")
};

ProgramOptions ParseProgramOptions(int argc, const char* const* argv);

// The text of monitor --help (UTF-8), its usage lines under the name the program was started by.
std::string MonitorHelpText(bool german, std::string_view program = "monitor");

// The whole program: --help, --version, the terminal check, then the interactive or the
// headless monitor. Returns the exit code.
int MonitorMain(int argc, const char* const* argv);

}  // namespace mon
