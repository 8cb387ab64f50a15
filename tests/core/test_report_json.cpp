/*
 * Checks the text that the JSON helpers produce: strings, numbers and the one-line report built
 * from both. Each test compares whole output strings, so spacing, member order and escaping are
 * fixed along with the values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "monitor/core/report_json.h"

namespace mon {
namespace {

TEST(JsonString, EscapesWhatJsonNeedsAndConvertsCp437) {
  struct Case {
    std::string cp437;
    std::string json;
  } cases[] = {
      {"U_BATT", "\"U_BATT\""},
      {"A\"B\\C", "\"A\\\"B\\\\C\""},
      {std::string("T\x01\n\r\t", 5), "\"T\\u0001\\n\\r\\t\""},
      {"\x84" "\xE1", "\"\xC3\xA4\xC3\x9F\""},  // ä and ß
      {"\x7F", "\"\xE2\x8C\x82\""},               // the house glyph
      {"", "\"\""},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonString(c.cp437), c.json) << c.cp437;
}

// The sum 0.1 + 0.2 needs 17 digits to read back as the same double, while 144.81 keeps its short
// form. Minus zero loses its sign.
TEST(JsonNumber, ShortestRoundTripAndNullWhereJsonHasNoNumber) {
  struct Case {
    double value;
    const char* json;
  } cases[] = {
      {144.81, "144.81"}, {-0.5, "-0.5"}, {3, "3"},  {0, "0"},  {-0.0, "0"},
      {1e21, "1e+21"},    {0.1 + 0.2, "0.30000000000000004"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonNumber(c.value), c.json) << c.value;
}

// Head values go in as finished JSON text, which is why they pass through JsonString first; names
// under values are escaped by ReportJsonLine itself.
TEST(ReportJsonLine, HeadMembersThenTheValuesObject) {
  JsonReport report;
  report.head = {{"time", JsonString("2026-12-24T20:15:13+0100")}, {"port", JsonString("COM1")}};
  report.values = {{"U_BATT", 144.81}, {"I\"X", -2}};
  EXPECT_EQ(ReportJsonLine(report),
            "{\"time\": \"2026-12-24T20:15:13+0100\", \"port\": \"COM1\", "
            "\"values\": {\"U_BATT\": 144.81, \"I\\\"X\": -2}}");
  EXPECT_EQ(ReportJsonLine(JsonReport{}), "{\"values\": {}}");
}

}  // namespace
}  // namespace mon
