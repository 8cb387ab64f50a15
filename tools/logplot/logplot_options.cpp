/*
 * Fills PlotOptions from the command line and supplies the help text. ParseOptions hands the
 * kOptions table to the shared tool parser, and each entry's function stores its setting in the
 * options it is given. Column lists are split and checked on the way by SplitColumns, whose
 * message travels back through the error string.
 */
#include "tools/logplot/logplot_options.h"

#include "tools/common/tool_options.h"

namespace logplot {

namespace {

// Clearing first means a later list replaces an earlier one. Names are kept exactly, spaces
// included, and may repeat.
bool SplitColumns(const std::string& list, std::vector<std::string>& columns, std::string& error) {
  columns.clear();
  size_t start = 0;
  for (;;) {
    const size_t comma = list.find(',', start);
    const std::string name = list.substr(start, comma == std::string::npos ? comma : comma - start);
    // Catches "A,,B" and a trailing comma: for "A," start becomes 2, the text's length, where
    // substr still gives an empty string.
    if (name.empty()) {
      error = "--columns needs names separated by commas";
      return false;
    }
    columns.push_back(name);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

// The flag is true for options that take a value. A function returns false to reject its value,
// with the reason in the error string.
constexpr tools::OptionSpec<PlotOptions> kOptions[] = {
    {"--help", false, [](PlotOptions& o, const std::string&, std::string&) { return o.help = true; }},
    {"-h", false, [](PlotOptions& o, const std::string&, std::string&) { return o.help = true; }},
    {"--version", false, [](PlotOptions& o, const std::string&, std::string&) { return o.version = true; }},
    {"--columns", true,
     [](PlotOptions& o, const std::string& v, std::string& e) { return SplitColumns(v, o.columns, e); }},
    {"--title", true,
     [](PlotOptions& o, const std::string& v, std::string&) {
       o.title = v;
       return true;
     }},
    {"-o", true,
     [](PlotOptions& o, const std::string& v, std::string&) {
       o.output = v;
       return true;
     }},
};

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, PlotOptions& o, std::string& error) {
  return tools::ParseToolOptions(args, kOptions, o, "give the data log to draw", error);
}

// Written by hand, so a change to kOptions or to the exit codes has to be made here too.
std::string HelpText() {
  return
      "usage: logplot [options] LOGFILE\n"
      "Draws a data log (the monitor's CSV, or the CSV of protdecode) as one SVG chart: a\n"
      "panel per column on a shared time axis (report numbers for protdecode's CSV).\n"
      "LOGFILE - reads stdin.\n"
      "\n"
      "  --columns A,B    only these columns, in this order\n"
      "  --title TEXT     the chart's title (default: the log's file name)\n"
      "  -o FILE          write the SVG to FILE instead of stdout\n"
      "  --help           this text\n"
      "  --version        the program name and version\n"
      "\n"
      "Fields that are empty or no number (a value too wide for its picture) are left out\n"
      "and counted on stderr. Exit codes: 0 drawn; 2 an unreadable file, no rows, no column\n"
      "with numbers, an unknown column or wrong options.\n";
}

}  // namespace logplot
