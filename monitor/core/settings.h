#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cm_version.h"

// The option settings of one run: defaults, then one option file (beside the program, the
// user's or the machine's), then the command line (which therefore wins).
namespace mon {

// The program version (from the build) with the maker, as the page title shows it.
constexpr const char* kVersionText = CM_VERSION_TEXT ", Tarvo Elektronik";
constexpr const char* kDefaultLogFile = "logfile.CSV";

struct Settings {
  bool helpRequested = false;
  bool checkUser = false;
  bool debugMode = false;
  bool bannerOn = false;
  bool logOn = false;
  std::string logFileName = kDefaultLogFile;
  int32_t logSeconds = 0;  // 0 = ask when the page is prepared
  bool monoDisplay = false;
  bool barsOn = true;
  std::string tagFileName;
  std::string tagFileGiven;  // the TAGFILE name as given, kept when no such file exists
  bool overwriteLog = false;
  bool testMode = false;
  bool noSound = false;
  bool protocolFile = false;
  bool timeMode = false;
  int32_t timeoutMs = 10000;
  bool vipHelp = false;
  bool english = false;
  int16_t comPort = 1;
  int16_t kmConstant = 6000;              // motor turns per km
  std::vector<std::string> profileFiles;  // PROFILE:file, in the order given

  bool operator==(const Settings&) const = default;
};

// One option word: its name for MatchOption ("" matches every word), how its value is
// written in the help, its meaning for the help (UTF-8; nullptr: shown with the row above)
// and what it does to the settings.
struct OptionWord {
  std::string_view name;
  std::string_view value;
  const char* english;
  const char* german;
  void (*apply)(Settings& settings);
};
// In the order ApplyOption tests them.
const std::vector<OptionWord>& OptionWords();

// Applies one option word (already upper-cased): the first row of OptionWords that
// matches. Words that match nothing are ignored.
void ApplyOption(Settings& settings, std::string_view word);

// The help's lines of the option words: the words of one meaning ("?, /?, HELP") and it.
struct OptionWordHelp {
  std::string words;
  std::string meaning;
};
std::vector<OptionWordHelp> OptionWordsHelp(bool english);

// The option file beside the program file at a host path: its base name with ".INI" or
// ".ini", as it is, in upper case or in lower case ("charger-monitor.ini", "MONITOR.INI"),
// one word per line. A missing or unreadable file is skipped silently.
void ReadProgramOptionFile(Settings& settings, const std::string& programHostPath);

// The option file that a start reads: the first that exists of the one beside the program,
// the user's own and the machine's. "" when there is none.
constexpr const char* kSystemOptionFile = "/etc/charger-monitor/monitor.ini";
std::string UserOptionFile();  // in $XDG_CONFIG_HOME, else ~/.config; "" without either
std::string FindOptionFile(const std::string& programHostPath, const std::string& userFile,
                           const std::string& systemFile);
std::string StartOptionFile();  // FindOptionFile for this program, this user and machine
// One option file at a host path, one word per line; a missing file changes nothing.
void ReadOptionFile(Settings& settings, const std::string& hostPath);
// The command-line words argv[1..argc-1] (host text, UTF-8), first to last.
void ApplyCommandLine(Settings& settings, int argc, const char* const* argv);
// The start's option file, then the command line, so the command line wins.
void ApplyStartOptions(Settings& settings, int argc, const char* const* argv);

}  // namespace mon
