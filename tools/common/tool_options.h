#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/program_info.h"

// Command lines of the offline tools: a table of options, one row per word with its action,
// and the other words (the input files) in order.
namespace tools {

template <typename Options>
struct OptionSpec {
  const char* name;
  bool takesValue;
  // False with a one-line reason for a wrong value.
  bool (*apply)(Options& options, const std::string& value, std::string& error);
};

template <typename Options, size_t N>
bool ParseCommandLine(const std::vector<std::string>& args, const OptionSpec<Options> (&table)[N],
                      Options& options, std::vector<std::string>& words, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < 2 || arg[0] != '-') {
      words.push_back(arg);
      continue;
    }
    const OptionSpec<Options>* spec = nullptr;
    for (const auto& row : table) {
      if (arg == row.name) spec = &row;
    }
    if (spec == nullptr) {
      error = "unknown option " + arg;
      return false;
    }
    if (spec->takesValue && i + 1 >= args.size()) {
      error = arg + " needs a value";
      return false;
    }
    const std::string value = spec->takesValue ? args[++i] : "";
    if (!spec->apply(options, value, error)) return false;
  }
  return true;
}

// Options with `input`, `help` and `version`: the table's options and exactly one input file.
template <typename Options, size_t N>
bool ParseToolOptions(const std::vector<std::string>& args, const OptionSpec<Options> (&table)[N],
                      Options& options, const char* missingInput, std::string& error) {
  options = Options{};
  std::vector<std::string> files;
  if (!ParseCommandLine(args, table, options, files, error)) return false;
  if (options.help || options.version) return true;
  if (files.size() != 1) {
    error = files.empty() ? missingInput : "give only one input file";
    return false;
  }
  options.input = files[0];
  return true;
}

constexpr int kExitUsage = 2;

// The start of a tool's main: -1 when the tool goes on with the options; otherwise the exit
// code after the help or the version (0) or the error and the help (kExitUsage) were printed.
template <typename Options>
int StartTool(const char* tool, int argc, char** argv, Options& options,
              bool (*parse)(const std::vector<std::string>&, Options&, std::string&),
              const std::string& help) {
  std::string error;
  if (!parse(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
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
