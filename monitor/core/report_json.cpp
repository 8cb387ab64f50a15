/*
 * Builds the JSON text of a report piece by piece. AddMarkedValues copies the marked tags of a
 * profile's table into a JsonReport, each with the decimals its picture asks for, and
 * ReportJsonLine then joins the ready head members and the values into one object. Names pass
 * through JsonString, which turns CP437 into escaped UTF-8, and values through JsonNumber.
 */
#include "monitor/core/report_json.h"

#include <time.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "monitor/core/tag_table.h"
#include "platform/cp437.h"

namespace mon {

namespace {

void AppendEscaped(std::string& out, char32_t cp) {
  switch (cp) {
    case U'"': out += "\\\""; return;
    case U'\\': out += "\\\\"; return;
    case U'\n': out += "\\n"; return;
    case U'\r': out += "\\r"; return;
    case U'\t': out += "\\t"; return;
    default: break;
  }
  if (cp < 0x20) {
    char code[8];
    std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(cp));
    out += code;
    return;
  }
  host::AppendUtf8(out, cp);
}

void AppendMember(std::string& out, std::string_view name, std::string_view json) {
  out += JsonString(name);
  out += ": ";
  out += json;
}

}  // namespace

// Control bytes are escaped as themselves: a tag name with 0x01 is a name, not a glyph.
std::string JsonString(std::string_view cp437) {
  std::string out = "\"";
  for (char c : cp437) {
    auto byte = static_cast<uint8_t>(c);
    AppendEscaped(out, byte < 0x20 ? char32_t{byte} : host::Cp437ToUnicode(byte));
  }
  out += '"';
  return out;
}

std::string JsonNumber(double value) {
  if (!std::isfinite(value)) return "null";
  if (value == 0) return "0";  // also -0, which JSON readers may not keep
  char text[32];
  // to_chars writes no terminating zero, so the string ends at result.ptr. The shortest form of a
  // double needs at most 24 characters and fits.
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

int PictureDecimals(std::string_view picture) {
  if (picture.find('#') == std::string_view::npos) return kShortestDecimals;
  const size_t point = picture.find('.');
  if (point == std::string_view::npos) return 0;
  return static_cast<int>(
      std::count(picture.begin() + static_cast<ptrdiff_t>(point), picture.end(), '#'));
}

std::string JsonNumber(double value, int decimals) {
  if (decimals < 0 || !std::isfinite(value)) return JsonNumber(value);
  // The largest double has 309 digits before the point; with sign, point and the 17 decimals
  // allowed below that makes 328 characters.
  char text[400];  // the widest double in fixed notation, with the decimals of a picture
  std::snprintf(text, sizeof text, "%.*f", std::min(decimals, 17), value);
  std::string out = text;
  // A value that rounds to zero is no negative number.
  if (out.front() == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  return out;
}

std::string JsonTime(int64_t epochMillis) {
  // Rounds down for times before 1970 too, so that millis stays within 0 to 999: -1500 gives -2
  // seconds and 500 milliseconds, where plain division would give -1 and -500.
  const int64_t seconds = epochMillis >= 0 ? epochMillis / 1000 : -((-epochMillis + 999) / 1000);
  const int millis = static_cast<int>(epochMillis - seconds * 1000);
  const std::time_t when = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
  const long offset = local.tm_gmtoff / 60;
  // The sign is printed on its own, so hours and minutes come from the magnitude: -90 minutes
  // becomes -01:30.
  const long magnitude = offset < 0 ? -offset : offset;
  char rest[32];
  std::snprintf(rest, sizeof rest, ".%03d%c%02ld:%02ld", millis, offset < 0 ? '-' : '+',
                magnitude / 60, magnitude % 60);
  return std::string(stamp) + rest;
}

std::string JsonTimeNow() {
  using namespace std::chrono;
  return JsonTime(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

void AddMarkedValues(JsonReport& report, const LinkProfile& profile) {
  // Slot 0 holds the frame marker's reference and is no tag, so the values start at slot 1.
  for (int i = 1; i <= profile.tagCount && i < LastSlot(profile); ++i) {
    const TagRecord& slot = profile.table[static_cast<size_t>(i)];
    if (slot.marked)
      report.values.push_back({slot.name, slot.value, PictureDecimals(slot.picture)});
  }
}

std::string ReportJsonLine(const JsonReport& report) {
  std::string out = "{";
  for (const auto& [name, json] : report.head) {
    AppendMember(out, name, json);
    // A comma can follow every head member because "values" is written after them even when it is
    // empty.
    out += ", ";
  }
  out += "\"values\": {";
  bool first = true;
  for (const JsonValue& v : report.values) {
    if (!first) out += ", ";
    first = false;
    AppendMember(out, v.name, JsonNumber(v.value, v.decimals));
  }
  out += "}}";
  return out;
}

}  // namespace mon
