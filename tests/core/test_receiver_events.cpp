#include <string>
#include <vector>

#include "tests/core/test_receiver_support.h"

namespace mon::testing {
namespace {

std::string Text(const ReceiverEvent& e) {
  switch (e.kind) {
    case ReceiverEventKind::Timeout: return "timeout COM" + std::to_string(e.port);
    case ReceiverEventKind::PortSwitched: return "switched COM" + std::to_string(e.port);
    case ReceiverEventKind::PortFailed: return "failed COM" + std::to_string(e.port);
    case ReceiverEventKind::Resync:
      return "resync " + std::to_string(e.count) + " profile " + std::to_string(e.profile);
    case ReceiverEventKind::ProfileSwitch: return "profile " + std::to_string(e.profile);
    case ReceiverEventKind::DeviceOn: return "on";
    case ReceiverEventKind::DeviceOff: return "off since " + std::to_string(e.since);
    case ReceiverEventKind::LineChanged: return "line changed";
    case ReceiverEventKind::LineNotice: return "notice " + e.text;
  }
  return "?";
}

Words Invalid() {
  Words w{};
  w[kT1BattSlot] = 0x00010000u;
  return w;
}

// Silence on COM1 and a COM2 that does not open (each timeout ends an attempt as a failure),
// then an invalid report and a valid one on COM1, a report cut by a change of the connection, and
// silence until the device is off.
TEST_F(ReceiverTest, AStreamIsToldAsEventsInOrder) {
  std::vector<std::string> told;
  SubscribeToReceiver(session.receiver, [&](const ReceiverEvent& e) { told.push_back(Text(e)); });
  session.settings.timeoutMs = 10000;
  source.openResult = false;
  const int64_t t0 = host::MonotonicMillis();
  source.onEmpty = [&](MemoryByteSource& s) {
    s.openResult = !s.calls.empty();
    if (host::MonotonicMillis() - t0 >= 25000 && s.data.empty())
      s.Feed(Stream({Invalid(), WordsWithUBatt(4242)}));
  };
  Receive();
  const std::vector<std::string> expected = {
      "timeout COM1", "failed COM2",        "resync 1 profile 1", "timeout COM2", "switched COM1",
      "profile 2",    "resync 2 profile 2", "resync 3 profile 2", "on",
      "profile 1",  // the PENER word of 0 chose the charger's table again
  };
  EXPECT_EQ(told, expected);

  told.clear();
  const std::vector<uint8_t> next = Stream({WordsWithUBatt(1), WordsWithUBatt(2)});
  source.lineChangesAt = {source.data.size() + 20};
  source.Feed(next);
  const int32_t quietFrom = host::SecondsOfYear();
  source.onEmpty = [&](MemoryByteSource&) {
    if (!session.deviceEvents.deviceOn) abort = true;
  };
  Receive();
  Receive();
  const std::vector<std::string> later = {"line changed", "off since " + std::to_string(quietFrom)};
  EXPECT_EQ(told, later);
}

}  // namespace
}  // namespace mon::testing
