#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The option settings of one run: defaults, then the option file beside the program, then
// the command line (which therefore wins).
namespace mon {

constexpr const char* kVersionText = "2.44E, Tarvo Elektronik";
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
  bool overwriteLog = false;
  bool testMode = false;
  bool noSound = false;
  bool protocolFile = false;
  bool timeMode = false;
  int32_t timeoutMs = 10000;
  bool vipHelp = false;
  bool english = false;
  int16_t comPort = 1;
  int16_t kmConstant = 6000;  // motor turns per km
  std::vector<std::string> profileFiles;  // PROFILE:file, in the order given

  bool operator==(const Settings&) const = default;
};

Settings& GetSettings();
void ResetSettings();

// Applies one option word (already upper-cased); words that match nothing are ignored.
void ApplyOption(Settings& settings, std::string_view word);
inline void ApplyOption(std::string_view word) { ApplyOption(GetSettings(), word); }

// The option file of a program: its directory and base name with ".INI"; "" when the path
// has no base name.
std::string OptionFilePath(std::string_view programPath);
// Reads the option file of the program at programPath (a DOS path), one word per line.
// A missing or unreadable file is skipped silently.
void ReadOptionFile(Settings& settings, std::string_view programPath);
// The option file beside the program file at a host path: found through the drive map, or
// in the host folder (name compared case-insensitively) when the program lies outside
// every mapped drive.
void ReadProgramOptionFile(Settings& settings, const std::string& programHostPath);
// The command-line words argv[1..argc-1] (host text, UTF-8), first to last.
void ApplyCommandLine(Settings& settings, int argc, const char* const* argv);
// The option file beside this program, then the command line, so the command line wins.
void ApplyStartOptions(Settings& settings, int argc, const char* const* argv);

}  // namespace mon
