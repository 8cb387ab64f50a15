/*
 * Turns the command line into DecodeOptions and prints the help, both from the one table kOptions,
 * so an option added there is parsed and described together. Each entry pairs the option's text
 * with a function that stores its value. Options that exclude each other go through SetForm and
 * AddProfile, which compare the new choice with what earlier options left in the same
 * DecodeOptions. The conflict is therefore found in whichever order they are given.
 */
#include "tools/protdecode/protdecode_options.h"

#include "tools/common/tool_options.h"

namespace protdecode {

namespace {

bool SetForm(DecodeOptions& o, InputForm form, std::string& error) {
  // Detect serves as "not chosen yet". Giving --text twice passes, while --text followed by
  // --binary finds Text in place and is refused.
  if (o.form != InputForm::Detect && o.form != form) {
    error = "give only one of --text and --binary";
    return false;
  }
  o.form = form;
  return true;
}

// --profile adds to the built-in profiles, --only-profile takes their place: not both.
bool AddProfile(DecodeOptions& o, const std::string& path, bool only, std::string& error) {
  // The flag alone cannot show whether --profile was given, so it counts only once the list holds
  // a file. After --profile A the list is not empty and the flag is false, so --only-profile B is
  // refused; a second --profile passes.
  if (!o.profileFiles.empty() && o.onlyProfileFiles != only) {
    error = "give either --profile or --only-profile";
    return false;
  }
  o.onlyProfileFiles = only;
  // Files stay in the order of the command line, and main hands the list to the loader in that
  // order.
  o.profileFiles.push_back(path);
  return true;
}

// In the order of the help; -h is not in it.
// clang-format off
constexpr tools::OptionSpec<DecodeOptions> kOptions[] = {
    {"--text", "", "read FILE as a protocol file (hex text)", nullptr,
     [](DecodeOptions& o, const std::string&, std::string& e) { return SetForm(o, InputForm::Text, e); }},
    {"--binary", "",
     "read FILE as a binary capture (as vkrsim --out writes it)\n"
     "(without either, the content decides)",
     nullptr, [](DecodeOptions& o, const std::string&, std::string& e) { return SetForm(o, InputForm::Binary, e); }},
    {"--tags", " TAGFILE",
     "the tags a tag file marks (the monitor's .TAG syntax);\n"
     "without it every tag of the profile",
     nullptr, host::SetText<DecodeOptions, &DecodeOptions::tagFile>},
    {"--profile", " FILE",
     "a profile file (docs/profiles.md) after the built-in VKR and\n"
     "MORV, as the monitor's PROFILE option; may be given again",
     nullptr, [](DecodeOptions& o, const std::string& v, std::string& e) { return AddProfile(o, v, false, e); }},
    {"--only-profile", " FILE",
     "decode with this profile file alone, without VKR and MORV\n"
     "(no report is then lost to their attempts first); may be\n"
     "given again, not together with --profile",
     nullptr, [](DecodeOptions& o, const std::string& v, std::string& e) { return AddProfile(o, v, true, e); }},
    {"--json", "", "JSON lines instead of CSV", nullptr, host::SetFlag<DecodeOptions, &DecodeOptions::json>},
    {"-o", " FILE", "write to FILE instead of stdout", nullptr, host::SetText<DecodeOptions, &DecodeOptions::output>},
    {"--help", "", "this text", nullptr, host::SetFlag<DecodeOptions, &DecodeOptions::help>},
    {"--version", "", "the program name and version", nullptr, host::SetFlag<DecodeOptions, &DecodeOptions::version>},
    {"-h", "", "", nullptr, host::SetFlag<DecodeOptions, &DecodeOptions::help>},
};
// clang-format on

}  // namespace

// The quoted text is worded for a command line that names no FILE. The checks between options are
// made by the functions in the table, whose message comes back through error.
bool ParseOptions(const std::vector<std::string>& args, DecodeOptions& o, std::string& error) {
  return tools::ParseToolOptions(args, kOptions, o, "give the protocol file or capture to decode",
                                 error);
}

// The exit codes in the closing text are plain words, while main returns its own constants, so a
// change to one needs the same change in the other.
std::string HelpText(std::string_view program) {
  return tools::ToolHelp(
      program, " [options] FILE",
      "Decodes a protocol file (Protfile.DAT) or a binary capture of the charger line into\n"
      "the data log's CSV, one row per valid report, numbered in the first column (NR).\n"
      "FILE - reads stdin.\n",
      kOptions,
      "A summary goes to stderr: reports per profile, invalid reports, bytes skipped.\n"
      "Exit codes: 0 decoded; 1 decoded up to damage in the protocol file (told on stderr);\n"
      "2 no input (missing, unreadable or empty file, unreadable tag file, wrong options).\n");
}

}  // namespace protdecode
