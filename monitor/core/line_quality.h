#pragma once
#include <cstdint>
#include <string>

// How well the line carries its reports since the start, for an admin who should see a bad
// cable before the data is bad: valid reports, invalid ones, resynchronisations (a valid
// report after bytes that belonged to none) and the bytes skipped in them.
namespace mon {

struct LineQualityCounts {
  int64_t reports = 0;
  int64_t invalid = 0;
  int64_t resyncs = 0;
  int64_t skippedBytes = 0;
};

class LineQuality {
 public:
  // A valid report that ended at this position of the stream and spans so many bytes
  // (back to back, a report's closing marker opens the next).
  void Valid(int64_t end, int64_t span);
  void Invalid(int64_t count) { counts_.invalid += count; }
  const LineQualityCounts& Counts() const { return counts_; }

 private:
  LineQualityCounts counts_;
  int64_t coveredEnd_ = 0;
};

struct LinkProfile;
// The bytes a valid report of the profile spans, both markers included.
int64_t ReportSpan(const LinkProfile& profile);

// "1234 reports, 5 invalid, 2 resyncs, 340 bytes skipped"
std::string LineQualityText(const LineQualityCounts& counts);
// {"time": "...", "status": {"reports": 1234, "invalid": 5, "resyncs": 2,
// "skipped_bytes": 340, "json_lines_dropped": 0}} without a line end.
std::string StatusJsonLine(const std::string& time, const LineQualityCounts& counts,
                           int64_t jsonLinesDropped);

}  // namespace mon
