#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "monitor/feed/broker_options.h"

// The fleet view's command line: the broker URL with the root, the credential and TLS words
// of the publishing monitor, E or D for the language, --help and --version.
namespace fleet {

struct FleetOptions {
  bool help = false;
  bool version = false;
  bool english = false;  // the monitor's default: German texts
  bool languageGiven = false;
  mon::BrokerWords broker;
  std::string error;  // bad use, for stderr
};

FleetOptions ParseFleetOptions(int argc, const char* const* argv);
// The text of fleet --help (UTF-8), its usage line under the name the program was started by.
std::string FleetHelpText(bool german, std::string_view program = "fleet");
// The broker options for the subscriber: the URL's prefix is the root (no wildcard, no empty
// level); the client id without --client-id is fleet-HOST-ROOT-PID.
bool MakeFleetBroker(const FleetOptions& options, const char* environmentPassword,
                     mon::BrokerOptions& broker, std::string& error);
// The words a child `monitor --remote` takes over (language, password file, TLS files),
// without the URL; never the password itself.
std::vector<std::string> PassedOnWords(const FleetOptions& options);

}  // namespace fleet
