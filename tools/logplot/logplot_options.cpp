/*
 * Fills PlotOptions from one table in which a row joins an option's word and help text with the
 * function that stores its value. ParseOptions and HelpText both hand that table to the shared
 * tool code, so a new row takes effect in parsing and help alike. Lists of columns and the bounds
 * of the range are checked here for their form alone; whether they suit the log is not known
 * before it is read.
 */
#include "tools/logplot/logplot_options.h"

#include <charconv>
#include <string_view>

#include "tools/common/tool_options.h"
#include "tools/logplot/data_log_reader.h"

namespace logplot {

namespace {

bool SplitColumns(const std::string& list, std::vector<std::string>& columns, std::string& error) {
  // A repeated --columns replaces the earlier list instead of adding to it.
  columns.clear();
  size_t start = 0;
  for (;;) {
    const size_t comma = list.find(',', start);
    const std::string name = list.substr(start, comma == std::string::npos ? comma : comma - start);
    // Catches an empty list as well as "A,,B" and a comma at either end.
    if (name.empty()) {
      error = "--columns needs names separated by commas";
      return false;
    }
    columns.push_back(name);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

bool ReadUnsigned(std::string_view text, long& value) {
  // Nine characters at most keep the value within a long of 32 bits. The comparison with the end
  // below refuses trailing characters.
  if (text.empty() || text.size() > 9) return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// "[D/]hh:mm[:ss]" as seconds since the midnight before the log's first day.
bool ReadTime(std::string_view text, double& seconds) {
  // Without "D/" the time is on day 1. "2/01:30" gives ((2 - 1) * 24 + 1) * 3600 + 30 * 60 =
  // 91800, the same place the reader gives a row at 01:30 after one midnight.
  long day = 1, h = 0, m = 0, s = 0;
  if (const size_t slash = text.find('/'); slash != std::string_view::npos) {
    if (!ReadUnsigned(text.substr(0, slash), day) || day < 1) return false;
    text.remove_prefix(slash + 1);
  }
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || !ReadUnsigned(text.substr(0, colon), h)) return false;
  text.remove_prefix(colon + 1);
  const size_t second = text.find(':');
  // After the hour's colon exactly "mm" or "mm:ss" may remain, so "7:5" is refused, while an hour
  // of one digit, as in "7:05", is taken.
  if (text.size() != (second == std::string_view::npos ? 2 : 5)) return false;
  if (!ReadUnsigned(text.substr(0, 2), m)) return false;
  if (second != std::string_view::npos && (second != 2 || !ReadUnsigned(text.substr(3), s)))
    return false;
  if (h > 23 || m > 59 || s > 59) return false;
  seconds = static_cast<double>(((day - 1) * 24 + h) * 3600 + m * 60 + s);
  return true;
}

bool SetBound(AxisBound& bound, const char* option, const std::string& value, std::string& error) {
  // The colon alone decides how the value is read: "12" is a report number, "12:00" a time, and
  // "3/12" fails as a number. The whole bound is set anew, so the last of several equal options
  // counts.
  bound = {true, value.find(':') != std::string::npos, 0, value};
  const bool read = bound.clock ? ReadTime(value, bound.value) : ParseNumber(value, bound.value);
  if (!read)
    error = std::string(option) + " " + value +
            " is no time (hh:mm[:ss], D/hh:mm[:ss]) nor report number";
  return read;
}

// In the order of the help; --to is told with --from, -h not at all.
// clang-format off
constexpr tools::OptionSpec<PlotOptions> kOptions[] = {
    {"--columns", " A,B", "only these columns, in this order", nullptr,
     [](PlotOptions& o, const std::string& v, std::string& e) { return SplitColumns(v, o.columns, e); }},
    {"--title", " TEXT", "the chart's title (default: the log's file name)", nullptr,
     host::SetText<PlotOptions, &PlotOptions::title>},
    {"--from", " T, --to T",
     "only the rows from T and up to T (both included): a time\n"
     "of the log, hh:mm or hh:mm:ss; on day D of a log of several\n"
     "days D/hh:mm[:ss] (day 1 is the first, as the axis labels\n"
     "count: the log has no dates, each midnight passed starts\n"
     "the next day); a report number for protdecode's CSV",
     nullptr, [](PlotOptions& o, const std::string& v, std::string& e) { return SetBound(o.from, "--from", v, e); }},
    {"--to", " T", "", nullptr,
     [](PlotOptions& o, const std::string& v, std::string& e) { return SetBound(o.to, "--to", v, e); }},
    {"-o", " FILE", "write the SVG to FILE instead of stdout", nullptr,
     host::SetText<PlotOptions, &PlotOptions::output>},
    {"--help", "", "this text", nullptr, host::SetFlag<PlotOptions, &PlotOptions::help>},
    {"--version", "", "the program name and version", nullptr, host::SetFlag<PlotOptions, &PlotOptions::version>},
    {"-h", "", "", nullptr, host::SetFlag<PlotOptions, &PlotOptions::help>},
};
// clang-format on

}  // namespace

// Options are reset before parsing, so nothing stays from an earlier call. True does not promise
// an input file: with --help or --version the check for it is skipped and input stays empty.
bool ParseOptions(const std::vector<std::string>& args, PlotOptions& o, std::string& error) {
  return tools::ParseToolOptions(args, kOptions, o, "give the data log to draw", error);
}

std::string HelpText(std::string_view program) {
  // The usage text starts with a space because it is joined directly to the program's name. The 10
  // times and 10 s in the notes repeat what ScanSink::BreakStep computes and have to change
  // together with it.
  return tools::ToolHelp(
      program, " [options] LOGFILE",
      "Draws a data log (the monitor's CSV, or the CSV of protdecode) as one SVG chart: a\n"
      "panel per column on a shared time axis (report numbers for protdecode's CSV).\n"
      "LOGFILE - reads stdin.\n",
      kOptions,
      "Points on one pixel column are thinned to their minimum and maximum while the\n"
      "log is read, so a log of any length takes little memory. The line breaks where\n"
      "a step between rows is more than 10 times the log's median step (at least\n"
      "10 s): the device was off or the line down. Fields that are empty or no number\n"
      "(a value too wide for its picture) are left out and counted on stderr; a column\n"
      "asked for by name that holds only text is left out with the reason on stderr.\n"
      "Exit codes: 0 drawn; 2 an unreadable file, no rows (in the range), no column\n"
      "with numbers, an unknown column or wrong options.\n");
}

}  // namespace logplot
