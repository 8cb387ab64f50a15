#pragma once
#include <string>
#include <string_view>
#include <vector>

// The chart maker's command line.
namespace logplot {

// A --from or --to: a time of the log ("hh:mm", "hh:mm:ss", "D/hh:mm[:ss]" on day D of a log
// of several days, as the axis labels count them) or a report number.
struct AxisBound {
  bool given = false;
  bool clock = false;  // given as a time: seconds since the midnight before the first row
  double value = 0;
  std::string text;  // as given
};

struct PlotOptions {
  std::string input;
  std::string output;                // "" or "-": stdout
  std::string title;                 // "": the input's file name
  std::vector<std::string> columns;  // "": every column with numbers (UTF-8 names)
  AxisBound from, to;
  bool help = false;
  bool version = false;
};

// False with a one-line reason for a wrong command line.
bool ParseOptions(const std::vector<std::string>& args, PlotOptions& options, std::string& error);
std::string HelpText(std::string_view program = "logplot");

}  // namespace logplot
