#pragma once
#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

// Reading a data log as the monitor writes it: a header "ZEIT;NAME;..." and rows
// "hh:mm:ss;value;...", a new header at each change of profile; or the decoder's log, whose
// header begins "NR" and whose rows begin with the report's number.
// The log is read twice, line by line: once for its columns and their ranges, once to keep
// per pixel column only the points a chart shows, so memory stays bounded by the chart.
namespace logplot {

enum class Axis { Clock, Number };

struct Series {
  std::string name;            // the tag name as the file has it (CP437)
  std::vector<double> x;       // the points kept: seconds since the midnight before the first
  std::vector<double> y;       //   row, or numbers
  std::vector<size_t> breaks;  // indices of x where the line starts again after an outage
  long points = 0;             // numbers read in the column
  double xMin = 0, xMax = 0;   // of every number read
  std::string firstText;       // the first field that is no number, to tell why it is no line
};

// Rows outside [from, to] on the log's axis are left out.
struct RowRange {
  double from = -std::numeric_limits<double>::infinity();
  double to = std::numeric_limits<double>::infinity();
};

struct DataLog {
  Axis axis = Axis::Clock;
  std::vector<Series> columns;  // in the order the headers first name them
  long rows = 0;                // rows read (in the range)
  long leftOut = 0;             // fields that are empty or no number (an overflowing picture)
  long badRows = 0;             // rows without a readable time or number, or before a header
  double breakStep = 0;         // a step between rows above this is an outage; 0: none
};

// Runs `line` over every line of the log from its start (lines split at LF); false with
// the reason when the log cannot be read.
using LineWalk =
    std::function<bool(const std::function<void(std::string_view)>& line, std::string& error)>;

// First reading: the columns with their counts and ranges, no points.
bool ScanDataLog(const LineWalk& walk, const RowRange& range, DataLog& log, std::string& error);
// Second reading: the points of the chosen columns (indices into log.columns), thinned for
// an axis from xLow to xHigh, with the line broken where the log shows an outage.
bool ThinDataLog(const LineWalk& walk, const RowRange& range, const std::vector<size_t>& chosen,
                 double xLow, double xHigh, DataLog& log, std::string& error);
// Both readings of a log held in memory, every column on the range of all of them.
DataLog ReadDataLog(std::string_view text);

// "hh:mm:ss" (two digits each) as seconds of the day.
bool ParseClock(std::string_view text, int& seconds);
// A number in the log's form ("-12.5", "144.80"), at most 1e15 in magnitude.
bool ParseNumber(std::string_view text, double& value);

}  // namespace logplot
