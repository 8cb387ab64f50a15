#include "platform/clock.h"

#include <atomic>
#include <cerrno>
#include <ctime>

#include "platform/exit_hooks.h"
#include "platform/terminal.h"

namespace host {
namespace {

constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// The clock's state: real, or fake time in milliseconds since the epoch.
struct ClockState {
  std::atomic<bool> fake{false};
  std::atomic<int64_t> fakeMillis{0};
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
  return DateTimeFromEpoch(sec, static_cast<int>((ms - sec * 1000) / 10));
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
}

void UseRealClock() { State().fake = false; }

bool FakeClockActive() { return State().fake.load(); }

void AdvanceFakeClock(int milliseconds) {
  if (milliseconds > 0) State().fakeMillis += milliseconds;
}

}  // namespace host
