#include <gtest/gtest.h>

#include <vector>

#include "monitor/app/interval_gate.h"

namespace mon {
namespace {

std::vector<int64_t> Passed(const std::vector<int64_t>& times, int64_t interval) {
  IntervalGate gate;
  std::vector<int64_t> passed;
  for (int64_t t : times)
    if (gate.Pass(t, interval)) passed.push_back(t);
  return passed;
}

TEST(IntervalGate, OnePerIntervalOnAGridThatDoesNotDrift) {
  struct Case {
    const char* what;
    std::vector<int64_t> times;
    int64_t interval;
    std::vector<int64_t> passed;
  } cases[] = {
      {"every event without an interval", {0, 10, 20}, 0, {0, 10, 20}},
      // Reports every 400 ms, one line every 1 s: 0, then the first at or after 1000, 2000, ...
      {"reports of 400 ms",
       {0, 400, 800, 1200, 1600, 2000, 2400, 2800, 3200},
       1000,
       {0, 1200, 2000, 3200}},
      {"late by 300 ms each time", {0, 1300, 2300, 3300}, 1000, {0, 1300, 2300, 3300}},
      // After a silence the grid starts again at the next event.
      {"a silence", {0, 1000, 9500, 10000, 10500}, 1000, {0, 1000, 9500, 10500}},
  };
  for (const Case& c : cases) EXPECT_EQ(Passed(c.times, c.interval), c.passed) << c.what;
}

}  // namespace
}  // namespace mon
