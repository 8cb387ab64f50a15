#pragma once
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux_words.h"
#include "platform/program_info.h"

// Command lines of the offline tools: a table of options, one row per word with its action
// and help line, and the other words (the input files) in order.
namespace tools {

template <typename Options>
using OptionSpec = host::LinuxWord<Options>;

// Words that start with "-" are options (a lone "-" is the standard input); the rest files.
constexpr host::WordRules kToolWords = {"-", host::OtherOptions::Refuse};
// The column of the options' meanings in the tools' help.
constexpr size_t kHelpColumn = 17;

// Options with `input`, `help` and `version`: the table's options and exactly one input file.
template <typename Options, size_t N>
bool ParseToolOptions(const std::vector<std::string>& args, const OptionSpec<Options> (&table)[N],
                      Options& options, const char* missingInput, std::string& error) {
  options = Options{};
  const host::OtherWords files = host::ParseLinuxWords(table, args, kToolWords, options);
  error = files.error;
  if (!error.empty()) return false;
  if (options.help || options.version) return true;
  if (files.rest.size() != 1) {
    error = files.rest.empty() ? missingInput : "give only one input file";
    return false;
  }
  options.input = files.rest[0];
  return true;
}

// A tool's help: the usage line under the name it was started by, what it does, the lines
// of its options and the notes after them.
template <typename Options, size_t N>
std::string ToolHelp(std::string_view program, const char* usage, const char* about,
                     const OptionSpec<Options> (&table)[N], const char* notes) {
  return "usage: " + std::string(program) + usage + "\n" + about + "\n" +
         host::LinuxWordsHelp(table, false, kHelpColumn) + "\n" + notes;
}

constexpr int kExitUsage = 2;

// The start of a tool's main: -1 when the tool goes on with the options; otherwise the exit
// code after the help or the version (0) or the error and the help (kExitUsage) were printed.
template <typename Options>
int StartTool(const char* tool, int argc, char** argv, Options& options,
              bool (*parse)(const std::vector<std::string>&, Options&, std::string&),
              std::string (*helpText)(std::string_view program)) {
  const std::string help = helpText(host::StartedName(argc > 0 ? argv[0] : nullptr, tool));
  std::string error;
  if (!parse(std::vector<std::string>(argv + std::min(argc, 1), argv + argc), options, error)) {
    std::fprintf(stderr, "%s: %s\n%s", tool, error.c_str(), help.c_str());
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(help.c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs(host::VersionLine(tool).c_str(), stdout);
    return 0;
  }
  return -1;
}

}  // namespace tools
