#include <string>
#include <vector>

#include "tests/core/test_receiver_support.h"

namespace mon::testing {
namespace {

using ReceiverEnd = ReceiverTest;

// Where the bytes of the last report stop, counted from the start of its opening marker;
// three reports are sent, the last one possibly cut.
struct EndCase {
  const char* what;
  size_t lastBytes;
  int wholeReports;
};

constexpr EndCase kEndCases[] = {
    {"whole, with its closing marker", kReportBytes + 4, 3},
    {"cut in its data", 150, 2},
    {"cut before its last data byte", kReportBytes - 1, 2},
    {"at the start of its closing marker", kReportBytes, 2},
    {"inside the marker, 1 byte of it", kReportBytes + 1, 2},
    {"inside the marker, 3 bytes of it", kReportBytes + 3, 2},
};

// A pass that ends in the last report: only whole reports count; a cut one is neither
// decoded nor a failure of the line.
TEST_F(ReceiverEnd, OnlyWholeReportsCountWhenTheStreamEndsInTheLast) {
  for (const EndCase& c : kEndCases) {
    SCOPED_TRACE(c.what);
    Start(NoonOfMay3());
    const std::vector<uint8_t> all =
        Stream({WordsWithUBatt(100), WordsWithUBatt(200), WordsWithUBatt(300)});
    const size_t end = 2 * static_cast<size_t>(kReportBytes) + c.lastBytes;
    source.Feed(std::vector<uint8_t>(all.begin(), all.begin() + static_cast<long>(end)));
    int whole = 0;
    for (int pass = 0; pass < 5 && source.pos < source.data.size(); ++pass) {
      Receive();
      if (!session.receiver.invalid) ++whole;
    }
    EXPECT_EQ(whole, c.wholeReports);
    EXPECT_EQ(source.pos, end);
    EXPECT_DOUBLE_EQ(Value(1, kUBattSlot), UBattOf(c.wholeReports == 3 ? 300 : 200));
    EXPECT_EQ(session.receiver.failures, 0);
  }
}

}  // namespace
}  // namespace mon::testing
