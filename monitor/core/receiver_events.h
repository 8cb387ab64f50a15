#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the receiver reports while it listens: the screens draw it, a headless run writes
// event lines of it. The receiver itself draws nothing.
namespace mon {

enum class ReceiverEventKind : uint8_t {
  Timeout,        // nothing came on `port` in time: the other port is tried
  PortSwitched,   // `port` is open now
  PortFailed,     // `port` did not open
  Resync,         // an invalid report: `count` resyncs so far, under `profile`
  ProfileSwitch,  // `profile` is active now
  DeviceOn,       // a valid report while the device counted as off
  DeviceOff,      // silent since `since` (seconds of the year)
  LineChanged,    // the device went away, came back, or another has the port's name
  LineNotice,     // `text` (CP437) is told at the cursor, as a timeout is
};

struct ReceiverEvent {
  ReceiverEventKind kind = ReceiverEventKind::Timeout;
  int port = 0;
  int16_t profile = 0;
  uint16_t count = 0;
  int32_t since = 0;
  std::string text{};
};

using ReceiverListener = std::function<void(const ReceiverEvent&)>;
using ReceiverListeners = std::vector<ReceiverListener>;

// Tells every listener, in the order they subscribed.
void Publish(const ReceiverListeners& listeners, const ReceiverEvent& event);

}  // namespace mon
