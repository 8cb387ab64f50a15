#pragma once
#include <string>
#include <string_view>
#include <vector>

// The installer's Linux words, looked at before any word can become the distribution
// directory: --help, --version, and a line for other words that start with "--".
namespace inst {

struct LinuxWords {
  bool help = false;
  bool version = false;
  std::string program;                 // the name it was started under
  std::string error;                   // bad use of our words ("--help takes no value")
  std::vector<std::string> unknown;    // "--" words that are none of ours
  std::vector<std::string> arguments;  // the installer's own words, without any "--" word
};

LinuxWords SplitLinuxWords(int argc, const char* const* argv);

// The text of install --help (UTF-8), its usage line under the name the program was started by.
std::string InstallHelpText(bool german, std::string_view program = "install");

// --help, --version, the "--" warnings and the terminal check. Returns true when the
// installer is to run; otherwise exitCode is set.
bool InstallerMayRun(const LinuxWords& words, int& exitCode);

}  // namespace inst
