#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

// The monitor's receiver run over a capture held in memory: the same resynchronisation,
// validity rules and profile choice as on the line, as if the bytes came at the line's
// pace to a connected monitor (no backlog to skip, no port to switch, nothing to wait for).
namespace mon {
struct CoreSession;
}

namespace protdecode {

struct DecodedReport {
  long number = 0;    // 1 for the first valid report
  size_t offset = 0;  // where its frame marker begins in the capture
  int profile = 0;    // the table that holds its values: the active one
};

struct DecodeSummary {
  std::map<int, long> reportsPerProfile;
  long invalidReports = 0;     // attempts the receiver judged invalid
  long otherTableReports = 0;  // valid, but left in a table their profile key left behind
  size_t skippedBytes = 0;     // bytes before or between the valid reports in none of them
  size_t trailingBytes = 0;    // bytes after the last valid report (a report cut short)
  size_t totalBytes = 0;
};

// Decodes every report of the capture into the session's tag tables (whose marks the caller
// has set) and calls onReport after each valid one. The session's settings, device events
// and receiver start afresh; the tag tables' marks stay.
DecodeSummary DecodeCapture(mon::CoreSession& core, std::vector<uint8_t> bytes,
                            const std::function<void(const DecodedReport&)>& onReport);

// The same for a capture that comes in pieces: `more` appends the next bytes and is false
// at the end. Only a piece is held at a time.
using ByteFeed = std::function<bool(std::vector<uint8_t>& more)>;
DecodeSummary DecodeCapture(mon::CoreSession& core, const ByteFeed& more,
                            const std::function<void(const DecodedReport&)>& onReport);

}  // namespace protdecode
