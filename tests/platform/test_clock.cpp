#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <tuple>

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
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

// The time of day comes from a cached zone offset: across summer-time changes, zones with
// half-hour offsets and half-hour shifts, and day, month and year ends, it must read as the
// C library's local time does.
TEST_F(ClockTest, CurrentTimeMatchesLocalTimeAcrossZoneChanges) {
  struct Case {
    const char* zone;
    int64_t from;  // epoch seconds, a few hours before a change
  } cases[] = {
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1711832400},            // 2024-03-31, spring forward
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1729987200},            // 2024-10-27, fall back
      {"NST3:30NDT,M3.2.0,M11.1.0", 1710045000},             // 2024-03-10, offset -3:30
      {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", 1712410200},  // a 30-minute shift
      {"UTC0", 1735680000},                                  // new year
      {"<-12>12", 1709164800},                               // 2024-02-29, far west
      {"<+14>-14", 1735632000},                              // far east, new year
  };
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  for (const Case& c : cases) {
    setenv("TZ", c.zone, 1);
    tzset();
    host::UseFakeClock(host::DateTimeFromEpoch(c.from));
    for (int step = 0; step < 2000; ++step) {
      const int64_t ms = host::MonotonicMillis();
      const DateTime want = host::DateTimeFromEpoch(ms / 1000, static_cast<int>(ms % 1000 / 10));
      const DateTime got = host::Now();
      ASSERT_EQ(std::tie(got.year, got.month, got.day, got.dayOfWeek, got.hour, got.minute,
                         got.second, got.hundredths),
                std::tie(want.year, want.month, want.day, want.dayOfWeek, want.hour, want.minute,
                         want.second, want.hundredths))
          << c.zone << " at " << ms;
      host::AdvanceFakeClock(59 * 1000 + 370);  // crosses every minute and hour boundary
    }
  }
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace
