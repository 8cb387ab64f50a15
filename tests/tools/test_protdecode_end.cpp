#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "monitor/core/core_session.h"
#include "monitor/core/tag_table.h"
#include "tools/protdecode/offline_receiver.h"

namespace {

constexpr size_t kReport = 272;  // marker and 67 words

std::vector<uint8_t> Reports(int count) {
  const uint8_t marker[] = {0x00, 0x80, 0x00, 0x80};
  std::vector<uint8_t> out;
  for (int i = 0; i < count; ++i) {
    out.insert(out.end(), marker, marker + 4);
    out.resize(out.size() + kReport - 4, 0);  // all-zero words: a valid charger report
  }
  out.insert(out.end(), marker, marker + 4);
  return out;
}

// A capture that ends in its last report: only whole reports are decoded, and the bytes
// after the last of them are "left at the end", never "skipped in resynchronisation".
TEST(ProtdecodeEnd, OnlyWholeReportsCountTheRestIsLeftAtTheEnd) {
  struct Case {
    const char* what;
    size_t lastBytes;  // of the third report, from the start of its opening marker
    long decoded;
  } cases[] = {
      {"whole, with its closing marker", kReport + 4, 3},
      {"cut in its data", 150, 2},
      {"at the start of its closing marker", kReport, 2},
      {"inside the marker, 1 byte of it", kReport + 1, 2},
      {"inside the marker, 3 bytes of it", kReport + 3, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    mon::CoreSession session;
    std::vector<uint8_t> bytes = Reports(3);
    const size_t total = 2 * kReport + c.lastBytes;
    bytes.resize(total);
    long seen = 0;
    const protdecode::DecodeSummary s = protdecode::DecodeCapture(
        session, bytes, [&](const protdecode::DecodedReport&) { ++seen; });
    EXPECT_EQ(seen, c.decoded);
    EXPECT_EQ(s.reportsPerProfile.at(1), c.decoded);
    const size_t covered = static_cast<size_t>(c.decoded) * kReport + 4;
    EXPECT_EQ(s.trailingBytes, total - covered);
    EXPECT_EQ(s.skippedBytes, 0u);
    EXPECT_EQ(s.invalidReports, 0);
  }
}

}  // namespace
