/*
 * Turns a data range into an axis: each scale function first widens an empty range, then picks a
 * step, then lets TicksBetween place labelled multiples of that step. ValueScale rounds its range
 * out to whole steps, while ClockScale and NumberScale keep the ends they have, so their first
 * tick may lie inside the range. The 1e-9 terms absorb rounding in the quotients, so that an end
 * lying on a multiple of the step keeps its tick.
 */
#include "tools/logplot/chart_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace logplot {

namespace {

constexpr int kValueTicks = 4;  // steps over the range, about
constexpr int kMaxTimeTicks = 8;
constexpr int kMaxTicks = 64;  // a guard; the scales ask for far fewer
constexpr double kSecondsPerDay = 86400;
// Clock steps in seconds.
constexpr double kClockSteps[] = {1,   2,   5,    10,   15,   30,    60,    120,   300,
                                  600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// A step of 0.05 has -log10 of about 1.3 and gets 2 decimals; 20 gives about -1.3, raised to 0.
int DecimalsOf(double step) {
  return std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
}

// Multiples of step from the first at or above low up to high.
template <typename Label>
std::vector<Tick> TicksBetween(double low, double high, double step, Label label) {
  std::vector<Tick> ticks;
  const double first = std::ceil(low / step - 1e-9);
  // Each tick is k * step rather than a running sum, so rounding errors do not add up along the
  // axis.
  for (double k = first; k * step <= high + step * 1e-9 && k < first + kMaxTicks; ++k) {
    double v = k * step;
    if (std::fabs(v) < step * 1e-9) v = 0;  // no "-0"
    ticks.push_back({v, label(v)});
  }
  return ticks;
}

std::string ClockLabel(double seconds, bool withSeconds) {
  // Drops whole days: 90000 s leaves 3600 and reads 01:00.
  const long day = std::lround(seconds) % static_cast<long>(kSecondsPerDay);
  char text[16];
  if (withSeconds) {
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", day / 3600, day / 60 % 60, day % 60);
  } else {
    std::snprintf(text, sizeof text, "%02ld:%02ld", day / 3600, day / 60 % 60);
  }
  return text;
}

// A midnight belongs to the day it starts: 86399 s is day 1, 86400 s is day 2.
long DayNumber(double seconds) {
  return static_cast<long>(std::floor(seconds / kSecondsPerDay + 1e-9)) + 1;
}

std::string DayLabel(double seconds) { return "day " + std::to_string(DayNumber(seconds)); }

// Under the first tick and where the day changes, when the range runs over midnight.
void MarkDays(Scale& s) {
  if (DayNumber(s.low) == DayNumber(s.high)) return;
  long shown = 0;
  for (Tick& t : s.ticks) {
    if (DayNumber(t.value) == shown) continue;
    shown = DayNumber(t.value);
    t.day = DayLabel(t.value);
  }
}

// A range of at least one unit, for a single point or a flat line; wider for large
// values, where a unit is lost in rounding.
void Widen(double& min, double& max, double unit) {
  if (max > min) return;
  const double half = std::max(unit / 2, std::fabs(min) * 1e-9);
  min -= half;
  max += half;
}

}  // namespace

double RoundStep(double rough) {
  // Written as a negation so that NaN ends here too.
  if (!(rough > 0)) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    // With rough 0.3, power is 0.1 and the first multiple that reaches it is 0.5.
    if (m * power >= rough * (1 - 1e-9)) return m * power;
  }
  return 10 * power;
}

Scale ValueScale(double min, double max) {
  // A flat line at 50 becomes 47.5 to 52.5; the step is then 2 and the axis runs from 46 to 54
  // with five ticks.
  Widen(min, max, min == 0 ? 2 : std::fabs(min) * 0.1);
  const double step = RoundStep((max - min) / kValueTicks);
  Scale s;
  s.low = std::floor(min / step + 1e-9) * step;
  s.high = std::ceil(max / step - 1e-9) * step;
  if (s.high <= s.low) s.high = s.low + step;
  const int decimals = DecimalsOf(step);
  s.ticks = TicksBetween(s.low, s.high, step, [decimals](double v) { return Fixed(v, decimals); });
  return s;
}

Scale ClockScale(double min, double max) {
  Widen(min, max, 2);
  Scale s{min, max, {}};
  const double range = max - min;
  // The smallest step that fits at most 8 times: two hours (7200 s) take 900 s.
  const double* step = std::find_if(std::begin(kClockSteps), std::end(kClockSteps),
                                    [range](double st) { return range / st <= kMaxTimeTicks; });
  // Beyond 8 days the rounding is done in days: 30 days ask for 3.75 and get 5.
  const double st = step == std::end(kClockSteps)
                        ? RoundStep(range / kMaxTimeTicks / kSecondsPerDay) * kSecondsPerDay
                        : *step;
  const bool withSeconds = st < 60;
  if (st >= kSecondsPerDay) {
    s.ticks = TicksBetween(min, max, st, DayLabel);
    return s;
  }
  s.ticks =
      TicksBetween(min, max, st, [withSeconds](double v) { return ClockLabel(v, withSeconds); });
  MarkDays(s);
  return s;
}

Scale NumberScale(double min, double max) {
  Widen(min, max, 2);
  Scale s{min, max, {}};
  // Labels have no decimals, so a step below 1 would print the same number under neighbouring
  // ticks.
  const double step = std::max(1.0, RoundStep((max - min) / kMaxTimeTicks));
  s.ticks = TicksBetween(min, max, step, [](double v) { return Fixed(v, 0); });
  return s;
}

}  // namespace logplot
