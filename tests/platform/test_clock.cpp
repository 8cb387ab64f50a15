#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/clock.h"

namespace {

using host::DateTime;

DateTime At(int y, int mo, int d, int h, int mi, int s, int hs = 0) {
  DateTime t;
  t.year = y, t.month = mo, t.day = d, t.hour = h, t.minute = mi, t.second = s, t.hundredths = hs;
  return t;
}

class ClockTest : public testing::Test {
 protected:
  void TearDown() override { host::UseRealClock(); }
};

struct TimeCase {
  DateTime t;
  int32_t millisOfDay;
  int32_t secondsOfYear;
};

TEST_F(ClockTest, DayAndYearCounts) {
  const TimeCase cases[] = {
      {At(2024, 1, 1, 0, 0, 0), 0, 86400},
      {At(2024, 1, 1, 0, 0, 0, 1), 10, 86400},
      {At(2023, 3, 1, 12, 30, 15, 50), (12 * 60 + 30) * 60000 + 15500,
       (59 + 1) * 86400 + 12 * 3600 + 30 * 60 + 15},
      {At(2024, 3, 1, 0, 0, 0), 0, 60 * 86400},  // no leap day, even in a leap year
      {At(2023, 12, 31, 23, 59, 59, 99), 86399990, (334 + 31) * 86400 + 86399},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::MillisOfDay(c.t), c.millisOfDay);
    EXPECT_EQ(host::SecondsOfYear(c.t), c.secondsOfYear);
  }
}

TEST_F(ClockTest, FakeClockMovesOnlyWhenAsked) {
  host::UseFakeClock(At(2024, 5, 17, 23, 59, 58, 50));
  ASSERT_TRUE(host::FakeClockActive());
  DateTime now = host::Now();
  EXPECT_EQ(now.hour, 23);
  EXPECT_EQ(now.second, 58);
  EXPECT_EQ(now.hundredths, 50);
  EXPECT_EQ(now.dayOfWeek, 5);  // a Friday
  int64_t mono = host::MonotonicMillis();
  host::Delay(1500);
  now = host::Now();
  EXPECT_EQ(now.day, 18);
  EXPECT_EQ(now.hour, 0);
  EXPECT_EQ(now.second, 0);
  EXPECT_EQ(now.hundredths, 0);
  EXPECT_EQ(host::MonotonicMillis() - mono, 1500);
  host::AdvanceFakeClock(10);
  EXPECT_EQ(host::MillisOfDay(), 10);
  host::AdvanceFakeClock(-5);  // time never runs back
  EXPECT_EQ(host::MillisOfDay(), 10);
  host::UseRealClock();
  EXPECT_FALSE(host::FakeClockActive());
  EXPECT_GE(host::Now().year, 2024);
}

TEST_F(ClockTest, EpochHelpersUseLocalTime) {
  const char* old = std::getenv("TZ");
  std::string saved = old ? old : "";
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  DateTime summer = host::DateTimeFromEpoch(1719835200);  // 2024-07-01 12:00 UTC
  EXPECT_EQ(summer.hour, 14);
  EXPECT_EQ(summer.dayOfWeek, 1);
  DateTime winter = host::DateTimeFromEpoch(1704110400, 42);  // 2024-01-01 12:00 UTC
  EXPECT_EQ(winter.hour, 13);
  EXPECT_EQ(winter.hundredths, 42);
  for (int64_t e : {0LL, 1711846800LL, 1719835200LL, 1735689599LL})
    EXPECT_EQ(host::EpochFromDateTime(host::DateTimeFromEpoch(e)), e) << e;
  if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
}

}  // namespace
