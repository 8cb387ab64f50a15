/*
 * Turns the argument words into RunOptions and derives the distribution directory. Arguments apply
 * from left to right, so a later word overrides an earlier one, as with E and D. A word that
 * matches no option is kept, in its original case, as the source.
 */
#include "install/command_line.h"

#include "toolkit/string_helpers.h"

namespace inst {

void ApplyArgument(RunOptions& options, const std::string& argument) {
  const std::string word = tk::UpperStr(argument);
  auto is = [&word](std::string_view name) { return tk::MatchOption(name, word); };
  if (is("UPDATE")) {
    options.update = true;
    options.replace = true;
  } else if (is("REPLACE")) {
    options.replace = true;
  } else if (is("DEINSTALL") || is("UNINSTALL")) {
    options.deinstall = true;
  } else if (is("/?") || is("?") || is("HELP")) {
    options.help = true;
  } else if (is("E")) {
    options.english = true;
  } else if (is("D")) {
    options.english = false;
  } else if (is("1") || is("2") || is("3") || is("4")) {
    // The digit follows an optional slash: "/2" takes word[1] and "2" takes word[0], both giving
    // port 2.
    options.comPort = static_cast<int16_t>(word[0] == '/' ? word[1] - '0' : word[0] - '0');
  } else {
    options.sourceArg = argument;
  }
}

void ParseCommandLine(RunOptions& options, const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) ApplyArgument(options, argument);
}

std::string DistributionDir(const std::string& sourceArg, const std::string& programPath) {
  std::string dir = tk::SplitPath(sourceArg).dir;
  // A source argument without a directory part counts as none given.
  if (dir.empty()) dir = tk::SplitPath(programPath).dir;
  // "\" alone names the root; taking its "\" away would name nothing.
  if (dir.size() > 1 && dir.back() == '\\') dir.pop_back();
  return dir;
}

}  // namespace inst
