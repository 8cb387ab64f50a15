#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One decoded report as one line of JSON, for scripts and other tools: the headless monitor's
// --json output and the protocol-file decoder's.
namespace mon {

// A JSON string literal of CP437 text (quotes, backslashes and control bytes escaped).
std::string JsonString(std::string_view cp437);
// A JSON number: the shortest text that reads back as the same double; null where JSON has no
// number (NaN, infinity).
std::string JsonNumber(double value);

// For a value without a picture's decimals: the shortest round trip.
constexpr int kShortestDecimals = -1;
// The number of decimals a tag's picture shows ("####.##" 2, "#####" 0), or
// kShortestDecimals for a picture without digit places (a bit picture, none).
int PictureDecimals(std::string_view picture);
// The value with that many decimals, as the page shows it ("6.60"); null where JSON has no
// number.
std::string JsonNumber(double value, int decimals);

// ISO 8601 local time with milliseconds and the UTC offset: 2026-12-24T21:05:09.123+01:00.
std::string JsonTime(int64_t epochMillis);
// The same of now (the real clock).
std::string JsonTimeNow();

struct JsonValue {
  std::string name;  // CP437
  double value = 0;
  int decimals = kShortestDecimals;
};

struct JsonReport {
  // Leading members, name and ready JSON text (JsonString, JsonNumber), in order.
  std::vector<std::pair<std::string, std::string>> head;
  // The "values" object, in order.
  std::vector<JsonValue> values;
};

struct LinkProfile;
// The marked tags of the table with the decimals of their pictures.
void AddMarkedValues(JsonReport& report, const LinkProfile& profile);

// {"time": "...", ..., "values": {"U_BATT": 144.81, ...}} without a line end.
std::string ReportJsonLine(const JsonReport& report);

}  // namespace mon
