#pragma once
#include <cstdint>

namespace host {

struct DateTime {
  int year = 2000, month = 1, day = 1;  // month 1..12
  int dayOfWeek = 6;                    // 0 Sunday
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

// Local date and time of day (real or fake clock): one clock read; the zone's offset is
// asked once per local hour. Switching clocks forgets it (tests that change TZ switch).
DateTime Now();
// Milliseconds of the day: (h*60+m)*60000 + (s*100+hs)*10.
int32_t MillisOfDay(const DateTime& t);
int32_t MillisOfDay();
// Seconds of the year without leap days: (days before the month + day)*86400 + ...
int32_t SecondsOfYear(const DateTime& t);
int32_t SecondsOfYear();
// A monotonic millisecond count for measuring intervals (fake clock: fake time).
int64_t MonotonicMillis();

// Waits; with the fake clock advances it instead. Presents the screen first.
void Delay(int milliseconds);

// Fake clock for tests: time moves only when the program waits or delays, or by Advance.
void UseFakeClock(const DateTime& start);
void UseRealClock();
bool FakeClockActive();
void AdvanceFakeClock(int milliseconds);

// Helpers shared by the clock and the file services.
DateTime DateTimeFromEpoch(int64_t epochSeconds, int hundredths = 0);  // local time
int64_t EpochFromDateTime(const DateTime& t);                          // local time

}  // namespace host
