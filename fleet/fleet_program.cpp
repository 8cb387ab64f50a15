#include "fleet/fleet_program.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "fleet/broker_source.h"
#include "fleet/fleet_options.h"
#include "fleet/fleet_view.h"
#include "fleet/remote_pages.h"
#include "platform/linux_words.h"
#include "platform/program_info.h"
#include "platform/terminal.h"
#include "toolkit/markup_dialog.h"
#include "toolkit/mouse.h"
#include "toolkit/window_manager.h"

namespace fleet {
namespace {

int Usage(const std::string& line) {
  std::fprintf(stderr, "fleet: %s\n", line.c_str());
  return host::kUsageExitCode;
}

std::string SelfPath() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

void StartToolkit(bool english) {
  host::TerminalStart();
  tk::InitWindows();
  tk::MouseInit();
  tk::InitMarkup();
  tk::TheMarkup().EnglishTexts = english;
}

}  // namespace

int FleetMain(int argc, const char* const* argv) {
  const FleetOptions options = ParseFleetOptions(argc, argv);
  if (options.help) {
    const std::string program = host::StartedName(argc > 0 ? argv[0] : nullptr, "fleet");
    std::fputs(FleetHelpText(host::GermanHelp(), program).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs(host::VersionLine("fleet").c_str(), stdout);
    return 0;
  }
  if (!options.error.empty()) return Usage(options.error);
  FleetView view;
  view.options = options;
  std::string error;
  if (!MakeFleetBroker(options, std::getenv(mon::kPasswordVariable), view.broker, error))
    return Usage(error);
  if (!host::HasTerminal()) return Usage("needs a terminal on standard input and output");
  view.table.root = view.broker.prefix;
  view.texts.english = options.english;
  view.texts.title = ChargerUrl(view.broker, view.broker.prefix);
  view.monitorProgram = MonitorProgram(SelfPath());
  BrokerSource source;
  if (!source.Start(view.broker, TopicFilters(view.broker.prefix), error)) return Usage(error);
  StartToolkit(options.english);
  const int code = RunFleetView(view, source);
  source.Stop();
  return code;
}

}  // namespace fleet
