#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/logplot/chart_scale.h"
#include "tools/logplot/data_log_reader.h"

namespace logplot {
namespace {

std::vector<std::string> Labels(const Scale& s) {
  std::vector<std::string> labels;
  for (const Tick& t : s.ticks) labels.push_back(t.label);
  return labels;
}

// Value scales run over whole round steps and label them with the decimals the step needs.
TEST(ChartScale, ValueTicksAreRoundAndReadable) {
  struct Case {
    double min, max;
    double low, high;
    std::vector<std::string> labels;
  } cases[] = {
      {120.5, 159.9, 120, 160, {"120", "130", "140", "150", "160"}},
      {0.3, 0.9, 0.2, 1.0, {"0.2", "0.4", "0.6", "0.8", "1.0"}},
      {-5, 44, -20, 60, {"-20", "0", "20", "40", "60"}},
      {45, 45, 42, 48, {"42", "44", "46", "48"}},            // a flat line
      {0, 0, -1, 1, {"-1.0", "-0.5", "0.0", "0.5", "1.0"}},  // a flat line at 0
      {5039, 5487, 5000, 5600, {"5000", "5200", "5400", "5600"}},
      {0.001, 0.004, 0.001, 0.004, {"0.001", "0.002", "0.003", "0.004"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
    const Scale s = ValueScale(c.min, c.max);
    EXPECT_NEAR(s.low, c.low, 1e-9);
    EXPECT_NEAR(s.high, c.high, 1e-9);
    EXPECT_EQ(Labels(s), c.labels);
  }
}

// Clock ticks fall on whole clock steps, with seconds only when the step is below a minute,
// and the clock starts again at midnight.
TEST(ChartScale, ClockTicksFollowTheClock) {
  struct Case {
    double min, max;
    std::vector<std::string> labels;
  } cases[] = {
      {43200, 43220, {"12:00:00", "12:00:05", "12:00:10", "12:00:15", "12:00:20"}},
      {43203, 43260, {"12:00:10", "12:00:20", "12:00:30", "12:00:40", "12:00:50", "12:01:00"}},
      {86100, 86700, {"23:56", "23:58", "00:00", "00:02", "00:04"}},  // whole 2 minutes
      {43200,
       43200 + 86400,
       {"12:00", "15:00", "18:00", "21:00", "00:00", "03:00", "06:00", "09:00", "12:00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.min);
    EXPECT_EQ(Labels(ClockScale(c.min, c.max)), c.labels);
  }
  EXPECT_EQ(Labels(NumberScale(1, 2887)),
            (std::vector<std::string>{"500", "1000", "1500", "2000", "2500"}));
}

// A single point far from 0 (where one unit is lost in rounding) still gets a range and a
// few ticks, and never an endless row of them.
TEST(ChartScale, SinglePointsFarFromZeroGetAScale) {
  for (double v : {4e14, -1e15, 123456789.5, 4e27}) {
    SCOPED_TRACE(v);
    for (const Scale& s : {NumberScale(v, v), ValueScale(v, v), ClockScale(v, v)}) {
      EXPECT_GT(s.high, s.low);
      EXPECT_LE(s.ticks.size(), 10u);
    }
  }
}

TEST(DataLogReader, FieldsOfTheLog) {
  int seconds = 0;
  EXPECT_TRUE(ParseClock("23:59:59", seconds));
  EXPECT_EQ(seconds, 86399);
  for (const char* bad : {"24:00:00", "1:00:00", "12:60:00", "12-00-00", "12:00:00 ", ""}) {
    EXPECT_FALSE(ParseClock(bad, seconds)) << bad;
  }
  double v = 0;
  EXPECT_TRUE(ParseNumber("-12.50", v));
  EXPECT_EQ(v, -12.5);
  for (const char* bad :
       {"", "#####.###", "1,5", "inf", "nan", "1e3", " 1", "+1", "10000000000000000"}) {
    EXPECT_FALSE(ParseNumber(bad, v)) << bad;
  }
}

}  // namespace
}  // namespace logplot
