#pragma once
#include <string>
#include <string_view>
#include <vector>

// Reading a data log as the monitor writes it: a header "ZEIT;NAME;..." and rows
// "hh:mm:ss;value;...", a new header at each change of profile; or the decoder's log, whose
// header begins "NR" and whose rows begin with the report's number.
namespace logplot {

enum class Axis { Clock, Number };

struct Series {
  std::string name;        // the tag name as the file has it (CP437)
  std::vector<double> x;   // seconds since the midnight before the first row, or numbers
  std::vector<double> y;
};

struct DataLog {
  Axis axis = Axis::Clock;
  std::vector<Series> columns;  // in the order the headers first name them
  long rows = 0;                // rows read
  long leftOut = 0;             // fields that are empty or no number (an overflowing picture)
  long badRows = 0;             // rows without a readable time or number, or before a header
};

DataLog ReadDataLog(std::string_view text);

// "hh:mm:ss" (two digits each) as seconds of the day.
bool ParseClock(std::string_view text, int& seconds);
// A number in the log's form ("-12.5", "144.80"), at most 1e15 in magnitude.
bool ParseNumber(std::string_view text, double& value);

}  // namespace logplot
