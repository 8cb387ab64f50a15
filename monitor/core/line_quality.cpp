/*
 * Counts how much of the byte stream valid reports cover and words the counts as text or JSON.
 * Bytes between the end of the covered part and the start of the next valid report count as
 * skipped.
 */
#include "monitor/core/line_quality.h"

#include <algorithm>

#include "monitor/core/report_json.h"
#include "monitor/core/tag_table.h"

namespace mon {

void LineQuality::Valid(int64_t end, int64_t span) {
  const int64_t start = std::max<int64_t>(end - span, 0);
  // With 50 bytes covered, a report ending at 100 that spans 40 starts at 60: 10 bytes skipped,
  // one resync. Reports sharing a marker overlap and count no gap.
  if (start > coveredEnd_) {
    counts_.skippedBytes += start - coveredEnd_;
    ++counts_.resyncs;
  }
  coveredEnd_ = std::max(coveredEnd_, end);
  ++counts_.reports;
}

int64_t ReportSpan(const LinkProfile& profile) {
  const int64_t ws = profile.wordSize == 2 ? 2 : 4;
  // The 2 stands for the markers: 25 words of 4 bytes span 108.
  return (std::clamp<int64_t>(profile.reportWords, 0, kMaxReportWords) + 2) * ws;
}

std::string LineQualityText(const LineQualityCounts& c) {
  return std::to_string(c.reports) + " reports, " + std::to_string(c.invalid) + " invalid, " +
         std::to_string(c.resyncs) + " resyncs, " + std::to_string(c.skippedBytes) +
         " bytes skipped";
}

std::string StatusJsonLine(const std::string& time, const LineQualityCounts& c,
                           int64_t jsonLinesDropped) {
  const auto member = [](const char* name, int64_t n) {
    return JsonString(name) + ": " + std::to_string(n);
  };
  return "{" + JsonString("time") + ": " + JsonString(time) + ", " + JsonString("status") + ": {" +
         member("reports", c.reports) + ", " + member("invalid", c.invalid) + ", " +
         member("resyncs", c.resyncs) + ", " + member("skipped_bytes", c.skippedBytes) + ", " +
         member("json_lines_dropped", jsonLinesDropped) + "}}";
}

}  // namespace mon
