#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "platform/wait.h"
#include "tests/core/test_receiver_support.h"

namespace mon::testing {
namespace {

using Call = MemoryByteSource::Call;
using Kind = MemoryByteSource::CallKind;

std::string CursorRowText() {
  const host::Screen& s = host::ActiveScreen();
  std::string text;
  for (int col = 1; col <= 13; ++col) text.push_back(static_cast<char>(s.Get(col, s.WhereY()).ch));
  return text;
}

struct TimeoutCase {
  const char* what;
  int hour, minute, second;  // start of the wait
  std::vector<bool> opens;   // result of each reopening
};

// Nothing arrives: every timeoutMs the other port is opened, until the first report.
TEST_F(ReceiverTest, TimeoutsAlternateThePortsUntilTheFirstReport) {
  const TimeoutCase cases[] = {
      {"daytime", 12, 0, 0, {true, true}},
      {"over midnight", 23, 59, 55, {true, true}},
      {"COM2 fails to open", 12, 0, 0, {false, true}},
  };
  for (const TimeoutCase& c : cases) {
    SCOPED_TRACE(c.what);
    host::DateTime start = NoonOfMay3();
    start.hour = c.hour;
    start.minute = c.minute;
    start.second = c.second;
    Start(start);
    session.tags.lockedProfile = 1;
    const int64_t t0 = host::MonotonicMillis();
    std::vector<std::string> shown;  // the cursor row after each switch
    std::vector<int64_t> switchedAt;
    size_t seenOpens = 0;
    source.openResult = c.opens[0];
    source.onEmpty = [&](MemoryByteSource& s) {
      const auto opens = static_cast<size_t>(std::count_if(
          s.calls.begin(), s.calls.end(), [](const Call& k) { return k.kind == Kind::Open; }));
      if (opens != seenOpens) {
        seenOpens = opens;
        shown.push_back(CursorRowText());
        switchedAt.push_back(host::MonotonicMillis() - t0);
        s.openResult = opens < c.opens.size() ? c.opens[opens] : true;
      }
      if (host::MonotonicMillis() - t0 >= 25000 && s.data.empty()) {
        s.Feed(Stream({WordsWithUBatt(4242)}));
      }
    };

    Receive();
    const Call expected[] = {
        {Kind::Close},
        {Kind::Open, 2, 9600, 'e', 8, 1},
        {Kind::Close},
        {Kind::Open, 1, 9600, 'e', 8, 1},
    };
    std::vector<Call> calls = source.calls;
    // A port that did not open is programmed again by the next attempt.
    std::erase_if(calls, [](const Call& k) { return k.kind == Kind::SetLine; });
    ASSERT_EQ(calls.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(calls[i], expected[i]) << i;
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], ">>>Timeout<<<");
    EXPECT_EQ(shown[1], "<<<Timeout>>>");
    EXPECT_GT(switchedAt[0], 10000);
    EXPECT_LE(switchedAt[0], 10000 + 2 * kIdleWaitMs);
    EXPECT_GT(switchedAt[1] - switchedAt[0], 10000);
    EXPECT_LE(switchedAt[1] - switchedAt[0], 10000 + 2 * kIdleWaitMs);
    EXPECT_EQ(session.settings.comPort, 1);
    EXPECT_EQ(session.settings.timeoutMs, 0);
    EXPECT_EQ(session.tags.lockedProfile, 0);
    EXPECT_EQ(session.receiver.appliedProfile, 1);
    // Each timeout ended an attempt: after two the other profile was tried, and the
    // report's PENER word of 0 then chose profile 1 again.
    EXPECT_DOUBLE_EQ(Value(2, kUBattSlot), UBattOf(4242));
    EXPECT_EQ(session.tags.activeProfile, 1);
  }
}

// On a silent line the host's wait lasts until the next check is due: the receiver wakes
// for the port timeouts only, not every so often.
TEST_F(ReceiverTest, ASilentLineWakesOnlyWhenATimeoutIsDue) {
  session.settings.timeoutMs = 10000;
  session.receiver.links.idle = nullptr;  // the host's wait, on the fake clock
  const int64_t t0 = host::MonotonicMillis();
  std::vector<int64_t> asked;  // when the receiver looked for bytes
  source.onEmpty = [&](MemoryByteSource&) {
    asked.push_back(host::MonotonicMillis() - t0);
    if (asked.back() >= 25000) abort = true;
  };
  Receive();
  // One step of the day clock (10 ms) past each timeout, and no wake in between.
  const std::vector<int64_t> expected = {0, 10010, 20020, 30030};
  EXPECT_EQ(asked, expected);
  const auto opens = std::count_if(source.calls.begin(), source.calls.end(),
                                   [](const Call& k) { return k.kind == Kind::Open; });
  EXPECT_EQ(opens, 3);  // the last in the pass that the abort ends
}

// The abort test sees each switch before the wait that follows it, not only when that wait
// ends at the next timeout: a run asked to end does not wait for it.
TEST_F(ReceiverTest, EachSwitchReachesTheAbortTestBeforeTheNextWait) {
  session.settings.timeoutMs = 10000;
  session.receiver.links.idle = nullptr;
  const int64_t t0 = host::MonotonicMillis();
  std::vector<int64_t> tested;  // when the abort test ran after a switch
  size_t seenOpens = 0;
  session.receiver.links.abortPending = [&] {
    const auto opens =
        static_cast<size_t>(std::count_if(source.calls.begin(), source.calls.end(),
                                          [](const Call& k) { return k.kind == Kind::Open; }));
    if (opens != seenOpens) {
      seenOpens = opens;
      tested.push_back(host::MonotonicMillis() - t0);
    }
    return host::MonotonicMillis() - t0 >= 25000;
  };
  source.onEmpty = [](MemoryByteSource&) {};
  Receive();
  const std::vector<int64_t> expected = {10010, 20020};
  EXPECT_EQ(tested, expected);
}

// With no timeout, no device on and no protocol text nothing is due: the wait has no limit.
TEST_F(ReceiverTest, NothingDueMeansAWaitWithoutLimit) {
  session.settings.timeoutMs = 0;
  session.receiver.links.idle = nullptr;
  const int64_t t0 = host::MonotonicMillis();
  std::vector<int64_t> asked;
  source.onEmpty = [&](MemoryByteSource&) {
    asked.push_back(host::MonotonicMillis() - t0);
    if (asked.size() == 3) abort = true;
  };
  Receive();
  const std::vector<int64_t> expected = {0, host::kFakeUnlimitedMs, 2 * host::kFakeUnlimitedMs};
  EXPECT_EQ(asked, expected);
}

// Once a report came, silence never switches ports; after more than 5 s the Off event
// runs once, with the moment the silence began.
TEST_F(ReceiverTest, SilenceAfterTheFirstReportRunsOffOnce) {
  source.Feed(Stream({WordsWithUBatt(1)}));
  Receive();
  ASSERT_TRUE(session.deviceEvents.deviceOn);
  const int32_t quietSince = session.receiver.silenceStart;
  const int64_t t0 = host::MonotonicMillis();
  int64_t offAt = -1;
  source.onEmpty = [&](MemoryByteSource& s) {
    if (offAt < 0 && !session.deviceEvents.deviceOn) offAt = host::MonotonicMillis() - t0;
    if (host::MonotonicMillis() - t0 >= 60000 && s.pos == s.data.size()) {
      // A device switched on again starts with an opening marker of its own, right after
      // the one that closed its last report: the first report after the silence is data.
      s.Feed(Stream({WordsWithUBatt(2), WordsWithUBatt(3)}));
    }
  };

  Receive();
  ASSERT_EQ(offTimes.size(), 1u);
  EXPECT_EQ(offTimes[0], quietSince);
  EXPECT_GT(offAt, 5000);
  EXPECT_LE(offAt, 6100);
  EXPECT_EQ(onEvents, 2);  // switched on again by the report after the silence
  EXPECT_TRUE(session.deviceEvents.deviceOn);
  EXPECT_TRUE(source.calls.empty());
  EXPECT_DOUBLE_EQ(Value(1, kUBattSlot), UBattOf(2));
  EXPECT_EQ(session.receiver.failures, 0);
  EXPECT_EQ(session.receiver.resyncs, 0);
  EXPECT_EQ(source.ownerChecks, 2);  // the line is checked again at each device-on
}

// The reader wakes the receiver only once a whole report's bytes wait, so the part of one
// that came last is taken when a later wait ends: the silence counts from its arrival.
TEST_F(ReceiverTest, SilenceCountsFromTheLastBytesArrivalNotFromTheirTaking) {
  source.Feed(Stream({WordsWithUBatt(1)}));
  Receive();
  ASSERT_TRUE(session.deviceEvents.deviceOn);
  const int64_t t0 = host::MonotonicMillis();
  const host::DateTime clock0 = host::Now();
  const auto arrivedSecond = static_cast<int32_t>(
      (int64_t{host::SecondsOfYear(clock0)} * 1000 + clock0.hundredths * 10 + 1000) / 1000);
  const std::vector<uint8_t> part = Stream({WordsWithUBatt(2)});
  bool fed = false;
  int64_t offAt = -1;
  source.onEmpty = [&](MemoryByteSource& s) {
    const int64_t now = host::MonotonicMillis() - t0;
    if (offAt < 0 && !session.deviceEvents.deviceOn) offAt = now;
    if (!fed && now >= 3000) {  // came at 1 s, taken at 3 s
      fed = true;
      s.Feed(std::span(part).first(6));
      s.lastByteMillis = t0 + 1000;
    }
    if (now >= 20000) abort = true;
  };
  Receive();
  ASSERT_EQ(offTimes.size(), 1u);
  EXPECT_EQ(offTimes[0], arrivedSecond);
  EXPECT_GT(offAt, 6000);
  EXPECT_LE(offAt, 7100);
}

TEST_F(ReceiverTest, TimeoutZeroNeverSwitches) {
  session.settings.timeoutMs = 0;
  const int64_t t0 = host::MonotonicMillis();
  source.onEmpty = [&](MemoryByteSource&) {
    if (host::MonotonicMillis() - t0 >= 60000) abort = true;
  };
  Receive();
  EXPECT_TRUE(source.calls.empty());
  EXPECT_EQ(session.settings.comPort, 1);
}

}  // namespace
}  // namespace mon::testing
