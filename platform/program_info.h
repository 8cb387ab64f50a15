#pragma once
#include <string>
#include <string_view>

#include "cm_version.h"

// The Linux conventions around the programs: --version, the language of --help, the
// check for a terminal and the time stamps of event lines.
namespace host {

// Bad use of a program (a missing terminal, a refused headless run).
constexpr int kUsageExitCode = 2;

// "monitor 2.44E" and a line end.
std::string VersionLine(std::string_view program);
// German help when the locale of messages (LC_ALL, LC_MESSAGES, LANG, the first that is
// set) starts with "de".
bool GermanHelp();
// Standard input and standard output are both terminals.
bool HasTerminal();
// The local time as ISO 8601 with its UTC offset: 2026-12-24T21:05:09+01:00.
std::string IsoLocalTime();

}  // namespace host

namespace host {
// A reader that went away (the far end of a pipe) makes writes fail with EPIPE instead of
// ending the program.
void IgnoreBrokenPipe();
}  // namespace host
