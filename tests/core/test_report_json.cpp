/*
 * Checks the text of a JSON report line against tables of inputs and expected output. Names arrive
 * in CP437 and leave as quoted UTF-8, while numbers leave in their shortest round-trip form or
 * with the decimals that PictureDecimals reads from a display picture. ReportJsonLine then joins
 * both into one object. The time test changes TZ for the whole process, so it must restore it.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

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
      {"\x84"
       "\xE1",
       "\"\xC3\xA4\xC3\x9F\""},      // ä and ß
      {"\x7F", "\"\xE2\x8C\x82\""},  // the house glyph
      {"", "\"\""},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonString(c.cp437), c.json) << c.cp437;
}

// Negative zero loses its sign, and NaN and the infinities become null.
TEST(JsonNumber, ShortestRoundTripAndNullWhereJsonHasNoNumber) {
  struct Case {
    double value;
    const char* json;
  } cases[] = {
      {144.81, "144.81"},
      {-0.5, "-0.5"},
      {3, "3"},
      {0, "0"},
      {-0.0, "0"},
      {1e21, "1e+21"},
      {0.1 + 0.2, "0.30000000000000004"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonNumber(c.value), c.json) << c.value;
}

TEST(PictureDecimals, TheDigitPlacesAfterThePoint) {
  // clang-format off
  struct Case {
    const char* picture;
    int decimals;
  } cases[] = {
      {"####.##", 2}, {"#####.###", 3}, {"#####", 0}, {"####.", 0}, {"##:##", 0},
      {"##.#.#", 2},  {"BBBB.BBBB", kShortestDecimals}, {"", kShortestDecimals},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(PictureDecimals(c.picture), c.decimals) << c.picture;
}

// A negative value that rounds to zero drops its minus sign: -0.004 with 2 decimals gives 0.00.
TEST(JsonNumber, WithThePicturesDecimalsAsThePageShowsThem) {
  // clang-format off
  struct Case {
    double value;
    int decimals;
    const char* json;
  } cases[] = {
      {6.599526970321202, 2, "6.60"}, {0.5399999999999999, 2, "0.54"}, {144.805, 1, "144.8"},
      {-2.5, 2, "-2.50"},  {7.5, 0, "8"}, {-0.004, 2, "0.00"}, {-0.4, 0, "0"},
      {1234567.891, 3, "1234567.891"}, {0.1 + 0.2, kShortestDecimals, "0.30000000000000004"},
      {std::numeric_limits<double>::quiet_NaN(), 2, "null"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(JsonNumber(c.value, c.decimals), c.json) << c.value;
}

// Milliseconds and the offset of the zone at that moment, also across a change of summer time.
TEST(JsonTime, LocalTimeWithMillisecondsAndTheUtcOffset) {
  const char* saved = getenv("TZ");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string before = saved ? saved : "";
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  struct Case {
    // Times before 1970 round down to the second: -1 is second -1 plus 999 ms, not second 0 minus
    // 1 ms.
    int64_t epochMillis;
    const char* text;
  } cases[] = {
      {1798142709123, "2026-12-24T21:05:09.123+01:00"},
      {1784905509007, "2026-07-24T17:05:09.007+02:00"},
      {1798142709000, "2026-12-24T21:05:09.000+01:00"},
      {-1, "1970-01-01T00:59:59.999+01:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonTime(c.epochMillis), c.text) << c.epochMillis;
  setenv("TZ", "America/St_Johns", 1);
  tzset();
  EXPECT_EQ(JsonTime(1798142709123), "2026-12-24T16:35:09.123-03:30");
  if (saved) {
    setenv("TZ", before.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(ReportJsonLine, HeadMembersThenTheValuesObject) {
  JsonReport report;
  // Head values must already be JSON text, hence the JsonString calls; the names under values are
  // escaped by the writer.
  report.head = {{"time", JsonString("2026-12-24T20:15:13+0100")}, {"port", JsonString("COM1")}};
  report.values = {{"U_BATT", 144.81}, {"I\"X", -2}, {"T_END", 21.0, 2}};
  EXPECT_EQ(ReportJsonLine(report),
            "{\"time\": \"2026-12-24T20:15:13+0100\", \"port\": \"COM1\", "
            "\"values\": {\"U_BATT\": 144.81, \"I\\\"X\": -2, \"T_END\": 21.00}}");
  EXPECT_EQ(ReportJsonLine(JsonReport{}), "{\"values\": {}}");
}

}  // namespace
}  // namespace mon
