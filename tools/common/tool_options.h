#pragma once
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace tools
