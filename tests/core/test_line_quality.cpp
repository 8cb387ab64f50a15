#include <gtest/gtest.h>

#include "monitor/core/line_quality.h"
#include "monitor/core/profiles.h"

namespace mon {
namespace {

// Reports of 276 bytes (67 words and two markers of 4): back to back each opens with the
// closing marker of the one before.
TEST(LineQuality, BytesBetweenReportsAreSkippedAndEachGapIsAResync) {
  LineQuality q;
  const int64_t span = ReportSpan(VkrProfile());
  ASSERT_EQ(span, 276);
  q.Valid(276, span);        // from the first byte on
  q.Valid(276 + 272, span);  // back to back
  q.Invalid(2);
  q.Valid(548 + 100 + 276, span);  // 100 bytes of no report before it
  q.Valid(1200 + 10, span);        // 10 more
  EXPECT_EQ(q.Counts().reports, 4);
  EXPECT_EQ(q.Counts().invalid, 2);
  EXPECT_EQ(q.Counts().resyncs, 2);
  EXPECT_EQ(q.Counts().skippedBytes, 110);
  EXPECT_EQ(LineQualityText(q.Counts()), "4 reports, 2 invalid, 2 resyncs, 110 bytes skipped");
}

TEST(LineQuality, AStartInTheMiddleOfAReportSkipsItsRest) {
  LineQuality q;
  q.Valid(400, 276);
  EXPECT_EQ(q.Counts().skippedBytes, 124);
  EXPECT_EQ(q.Counts().resyncs, 1);
}

TEST(StatusJsonLine, AnObjectWithStatusInPlaceOfValues) {
  const LineQualityCounts c{1234, 5, 2, 340};
  EXPECT_EQ(StatusJsonLine("2026-12-24T21:05:09.123+01:00", c, 7),
            "{\"time\": \"2026-12-24T21:05:09.123+01:00\", \"status\": {\"reports\": 1234, "
            "\"invalid\": 5, \"resyncs\": 2, \"skipped_bytes\": 340, \"json_lines_dropped\": 7}}");
}

}  // namespace
}  // namespace mon
