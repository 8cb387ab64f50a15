#include <string>
#include <vector>

#include "tests/core/test_receiver_support.h"

namespace mon::testing {
namespace {

constexpr int kTladuSlot = 62;  // far past the first 140 bytes of a report

Words Report(uint32_t uBatt, uint32_t tladu) {
  Words w = WordsWithUBatt(uBatt);
  w[kTladuSlot] = tladu;
  return w;
}

std::vector<uint8_t> Part(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
  return {bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(to)};
}

using ReceiverLine = ReceiverTest;

// The unplug of the soak: 140 bytes of a report, the device gone, and another device that
// starts in the middle of one of its reports. Its remaining 132 bytes and closing marker
// would complete the cut report into a row of values that neither device sent.
TEST_F(ReceiverLine, AReportCutByAnUnplugIsNotCompletedByTheNextDevice) {
  const std::vector<uint8_t> first = Stream({Report(100, 1000), Report(111, 1111)});
  const std::vector<uint8_t> second = Stream({Report(222, 2222), Report(333, 3333)});
  constexpr size_t kCut = 140;
  source.Feed(Part(first, 0, kReportBytes + kCut));
  source.lineChangesAt = {source.data.size()};
  source.Feed(Part(second, kCut, second.size()));

  Receive();
  EXPECT_DOUBLE_EQ(Value(1, kUBattSlot), UBattOf(100));
  Receive();
  EXPECT_FALSE(session.receiver.invalid);
  EXPECT_DOUBLE_EQ(Value(1, kUBattSlot), UBattOf(333));
  EXPECT_DOUBLE_EQ(Value(1, kTladuSlot), 3333 / 3600.0);
  EXPECT_EQ(source.pos, source.data.size());
  EXPECT_EQ(session.receiver.failures, 0);  // a change of device is no fault of the line
  EXPECT_EQ(source.lineChangesTold, 1u);
}

// The old device's report lacks the second half of its closing marker, and the new device
// starts with just that half: a closing marker made of two devices' bytes closes nothing.
TEST_F(ReceiverLine, AClosingMarkerIsNotMadeOfTwoDevicesBytes) {
  const std::vector<uint8_t> reports = Stream({Report(100, 1000), Report(222, 2222)});
  source.Feed(Part(reports, 0, kReportBytes));  // the first report without its closing marker
  source.Feed(std::vector<uint8_t>{0x00, 0x80});
  source.lineChangesAt = {source.data.size()};
  // The new device: the marker's second half, a report of words that would pass, a marker.
  std::vector<uint8_t> next = {0x00, 0x80};
  const std::vector<uint8_t> tail = Part(reports, 4, reports.size());
  next.insert(next.end(), tail.begin(), tail.end());
  source.Feed(next);

  Receive();  // no whole report: the first lacks its closing marker, the second its opening
  EXPECT_TRUE(session.receiver.invalid);
  EXPECT_DOUBLE_EQ(Value(1, kUBattSlot), 0.0);
}

}  // namespace
}  // namespace mon::testing
