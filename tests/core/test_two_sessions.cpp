#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "monitor/core/core_session.h"
#include "platform/clock.h"
#include "tests/core/test_receiver_support.h"

namespace mon::testing {
namespace {

constexpr int kReportsEach = 12;

// One charger of the process: its session, its line, the reports it sends.
struct Charger {
  CoreSession session;
  MemoryByteSource source;
  std::vector<uint8_t> stream;
  size_t fed = 0;
  bool starved = false;  // the line ran dry: the receiver's abort
  int switchOns = 0;
  int decoded = 0;

  Charger(uint32_t first, uint32_t step) {
    std::vector<Words> reports;
    for (int k = 0; k < kReportsEach; ++k) reports.push_back(WordsWithUBatt(first + step * k));
    stream = Stream(reports);
    source.countCap = kReportBytes;
    source.openPort = 1;
    Receiver& rx = session.receiver;
    rx.links.source = &source;
    source.onEmpty = [this](MemoryByteSource&) { starved = true; };
    rx.links.abortPending = [this] { return starved; };
    rx.links.idle = [](int ms) { host::AdvanceFakeClock(ms); };
    rx.appliedProfile = session.tags.activeProfile;
    rx.timeoutBase = host::MillisOfDay();
    SetDeviceEventHandlers(
        session.deviceEvents, [this] { ++switchOns; }, [](int32_t) {});
  }

  // The bytes of the next report (the first with its opening marker, each with the marker
  // that closes it), then one call of the receiver, as one pass of a main loop.
  void NextReport() {
    const size_t end = fed == 0 ? kReportBytes + 4 : fed + kReportBytes;
    source.Feed(std::vector<uint8_t>(stream.begin() + static_cast<std::ptrdiff_t>(fed),
                                     stream.begin() + static_cast<std::ptrdiff_t>(end)));
    fed = end;
    starved = false;
    ReceiveReport(session);
    if (!session.receiver.invalid) ++decoded;
    session.receiver.fill = 0;
  }

  double UBatt() const { return GetTagValue(session.tags, "U_BATT"); }
};

// Two chargers in one process, their reports arriving in turn: each session's tables hold
// its own line's values, and each counts its own reports and its own switch-on.
TEST(TwoSessions, DecodeTwoInterleavedStreamsIndependently) {
  host::UseFakeClock(NoonOfMay3());
  Charger a(1000, 7);
  Charger b(50000, 13);
  for (int k = 0; k < kReportsEach; ++k) {
    SCOPED_TRACE(k);
    a.NextReport();
    EXPECT_DOUBLE_EQ(a.UBatt(), UBattOf(1000 + 7 * k));
    if (k > 0) {
      EXPECT_DOUBLE_EQ(b.UBatt(), UBattOf(50000 + 13 * (k - 1)));
    }
    b.NextReport();
    EXPECT_DOUBLE_EQ(b.UBatt(), UBattOf(50000 + 13 * k));
    EXPECT_DOUBLE_EQ(a.UBatt(), UBattOf(1000 + 7 * k));
  }
  for (const Charger* c : {&a, &b}) {
    EXPECT_EQ(c->decoded, kReportsEach);
    EXPECT_EQ(c->switchOns, 1);
    EXPECT_EQ(c->session.receiver.resyncs, 0);
    EXPECT_EQ(c->source.pos, c->stream.size());
  }
  host::UseRealClock();
}

}  // namespace
}  // namespace mon::testing
