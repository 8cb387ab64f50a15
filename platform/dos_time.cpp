/*
 * Converts calendar times to packed 32-bit stamps and back; the epoch functions chain these
 * conversions with those of the host clock.
 */
#include "platform/dos_time.h"

#include <algorithm>

namespace host {

namespace {

constexpr int kFirstYear = 1980;
constexpr int kLastYear = kFirstYear + 127;

}  // namespace

uint32_t PackDosTime(const DateTime& t) {
  DateTime c = t;
  if (c.year < kFirstYear) c = DateTime{kFirstYear, 1, 1, 2, 0, 0, 0, 0};
  if (c.year > kLastYear) c = DateTime{kLastYear, 12, 31, 0, 23, 59, 58, 0};
  // Two-second steps lose an odd second: 10:30:45 packs as 0x53D6 and unpacks as 10:30:44.
  uint32_t time = static_cast<uint32_t>((c.hour << 11) | (c.minute << 5) | (c.second / 2));
  uint32_t date = static_cast<uint32_t>(((c.year - kFirstYear) << 9) | (c.month << 5) | c.day);
  return (date << 16) | time;
}

DateTime UnpackDosTime(uint32_t packed) {
  uint32_t time = packed & 0xFFFF;
  uint32_t date = packed >> 16;
  DateTime t;
  t.year = kFirstYear + static_cast<int>(date >> 9);
  // A zero stamp has month 0 and day 0; both are raised to 1, so it reads as 1 January 1980 and
  // the weekday is computed from a real date.
  t.month = std::clamp(static_cast<int>((date >> 5) & 0x0F), 1, 12);
  t.day = std::max(1, static_cast<int>(date & 0x1F));
  t.hour = static_cast<int>(time >> 11);
  t.minute = static_cast<int>((time >> 5) & 0x3F);
  t.second = static_cast<int>((time & 0x1F) * 2);
  t.hundredths = 0;
  DateTime noon = t;
  noon.hour = 12;  // the weekday only; noon keeps DST changes out of it
  t.dayOfWeek = DateTimeFromEpoch(EpochFromDateTime(noon)).dayOfWeek;
  return t;
}

uint32_t DosTimeFromEpoch(std::time_t epoch) {
  return PackDosTime(DateTimeFromEpoch(static_cast<int64_t>(epoch)));
}

std::time_t EpochFromDosTime(uint32_t packed) {
  return static_cast<std::time_t>(EpochFromDateTime(UnpackDosTime(packed)));
}

}  // namespace host
