#pragma once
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

struct JsonReport {
  // Leading members, name and ready JSON text (JsonString, JsonNumber), in order.
  std::vector<std::pair<std::string, std::string>> head;
  // The "values" object: tag name (CP437) and value, in order.
  std::vector<std::pair<std::string, double>> values;
};

// {"time": "...", ..., "values": {"U_BATT": 144.81, ...}} without a line end.
std::string ReportJsonLine(const JsonReport& report);

}  // namespace mon
