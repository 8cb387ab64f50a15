#pragma once
#include <string>
#include <vector>

// Axis scales of the chart: the range shown and the ticks with their labels.
namespace logplot {

struct Tick {
  double value;
  std::string label;
  std::string day = {};  // under a clock label where a log of several days starts a day
};

struct Scale {
  double low = 0;
  double high = 1;  // always above low
  std::vector<Tick> ticks;
};

// Values: round steps (1, 2 or 5 times a power of ten), about five ticks, the range widened
// to whole steps; labels with as many decimals as the step needs.
Scale ValueScale(double min, double max);
// Seconds from the first midnight: the data's range, ticks at whole clock steps (seconds up
// to half a day), labels "hh:mm" or "hh:mm:ss" of the clock (a day later starts at 00:00);
// steps of days are labelled "day N" (the first day is day 1), and a range over midnight
// gets "day N" under its first tick and under each tick that starts another day.
Scale ClockScale(double min, double max);
// Report numbers: the data's range, ticks at round whole numbers.
Scale NumberScale(double min, double max);

// The smallest step of 1, 2 or 5 times a power of ten that is at least `rough`.
double RoundStep(double rough);

}  // namespace logplot
