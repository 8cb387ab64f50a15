#include "platform/clock.h"

#include <atomic>
#include <cerrno>
#include <ctime>

#include "platform/exit_hooks.h"
#include "platform/terminal.h"

namespace host {
namespace {

constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// The local hour the zone offset was last read for: within it the time of day is plain
// arithmetic on one clock read. Zones change their offset only at the start of a local hour.
struct ZoneCache {
  int64_t hourStart = 0;  // epoch seconds at which the cached local hour begins
  int64_t offset = 0;     // seconds east of UTC
  bool valid = false;
};

// The clock's state: real, or fake time in milliseconds since the epoch.
struct ClockState {
  std::atomic<bool> fake{false};
  std::atomic<int64_t> fakeMillis{0};
  std::atomic<unsigned> zoneEpoch{0};  // a clock switch makes every thread's zone cache stale
};

ClockState& State() {
  static ClockState state;
  return state;
}

int64_t RealEpochMillis() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }

// Civil date of a day count since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(int64_t days, DateTime& d) {
  days += 719468;
  const int64_t era = FloorDiv(days, 146097);
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  d.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  d.year = static_cast<int>(yoe + era * 400 + (d.month <= 2 ? 1 : 0));
}

DateTime FromLocalSeconds(int64_t local, int hundredths) {
  DateTime d;
  const int64_t days = FloorDiv(local, 86400);
  const int64_t second = local - days * 86400;
  CivilFromDays(days, d);
  d.dayOfWeek = static_cast<int>((days % 7 + 11) % 7);  // 1970-01-01 was a Thursday
  d.hour = static_cast<int>(second / 3600);
  d.minute = static_cast<int>(second / 60 % 60);
  d.second = static_cast<int>(second % 60);
  d.hundredths = hundredths;
  return d;
}

// Local time of the current moment: the zone is asked once per local hour.
DateTime CurrentLocalTime(int64_t epochSeconds, int hundredths) {
  thread_local ZoneCache zone;
  thread_local unsigned zoneEpoch = 0;
  const unsigned epoch = State().zoneEpoch.load();
  if (!zone.valid || zoneEpoch != epoch || epochSeconds < zone.hourStart ||
      epochSeconds >= zone.hourStart + 3600) {
    time_t t = static_cast<time_t>(epochSeconds);
    tm local{};
    if (!localtime_r(&t, &local)) return DateTimeFromEpoch(epochSeconds, hundredths);
    zone = {epochSeconds - local.tm_min * 60 - local.tm_sec, local.tm_gmtoff, true};
    zoneEpoch = epoch;
  }
  return FromLocalSeconds(epochSeconds + zone.offset, hundredths);
}

}  // namespace

DateTime DateTimeFromEpoch(int64_t epochSeconds, int hundredths) {
  time_t t = static_cast<time_t>(epochSeconds);
  tm local{};
  localtime_r(&t, &local);
  DateTime d;
  d.year = local.tm_year + 1900;
  d.month = local.tm_mon + 1;
  d.day = local.tm_mday;
  d.dayOfWeek = local.tm_wday;
  d.hour = local.tm_hour;
  d.minute = local.tm_min;
  d.second = local.tm_sec;
  d.hundredths = hundredths;
  return d;
}

int64_t EpochFromDateTime(const DateTime& t) {
  tm local{};
  local.tm_year = t.year - 1900;
  local.tm_mon = t.month - 1;
  local.tm_mday = t.day;
  local.tm_hour = t.hour;
  local.tm_min = t.minute;
  local.tm_sec = t.second;
  local.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&local));
}

DateTime Now() {
  int64_t ms = FakeClockActive() ? State().fakeMillis.load() : RealEpochMillis();
  int64_t sec = ms / 1000 - (ms % 1000 < 0 ? 1 : 0);  // floor, also before 1970
  return CurrentLocalTime(sec, static_cast<int>((ms - sec * 1000) / 10));
}

int32_t MillisOfDay(const DateTime& t) {
  return (t.hour * 60 + t.minute) * 60000 + (t.second * 100 + t.hundredths) * 10;
}

int32_t MillisOfDay() { return MillisOfDay(Now()); }

int32_t SecondsOfYear(const DateTime& t) {
  int month = t.month < 1 ? 1 : (t.month > 12 ? 12 : t.month);
  return (kDaysBeforeMonth[month - 1] + t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

int32_t SecondsOfYear() { return SecondsOfYear(Now()); }

int64_t MonotonicMillis() {
  if (FakeClockActive()) return State().fakeMillis.load();
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void Delay(int milliseconds) {
  Present();
  if (milliseconds <= 0) return;
  if (FakeClockActive()) {
    AdvanceFakeClock(milliseconds);
    return;
  }
  timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  // A termination signal cuts the delay short so that the program can end promptly.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    if (TerminationRequested()) return;
  }
}

void UseFakeClock(const DateTime& start) {
  State().fakeMillis = EpochFromDateTime(start) * 1000 + start.hundredths * 10;
  State().fake = true;
  ++State().zoneEpoch;
}

// Switching clocks also forgets the zone offset, so a test that sets TZ starts afresh.
void UseRealClock() {
  State().fake = false;
  ++State().zoneEpoch;
}

bool FakeClockActive() { return State().fake.load(); }

void AdvanceFakeClock(int milliseconds) {
  if (milliseconds > 0) State().fakeMillis += milliseconds;
}

}  // namespace host
