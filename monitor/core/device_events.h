#pragma once
#include <cstdint>
#include <functional>

// The On and Off events of the device link. The on/off log installs its handlers; until
// it does (or without them), the events only keep the device-on flag.
namespace mon {

struct DeviceEvents {
  bool deviceOn = false;
  // Runs before the flag is set (the switch-on record, the stopwatch adjustment).
  std::function<void()> onHandler;
  // Runs before the flag is cleared; gets the seconds of the year when the silence began.
  std::function<void(int32_t offSince)> offHandler;
};

void SetDeviceEventHandlers(DeviceEvents& events, std::function<void()> onHandler,
                            std::function<void(int32_t offSince)> offHandler);

// The On event: a valid report arrived while the device counted as off.
void DeviceOnEvent(DeviceEvents& events);
// The Off event: the device has been silent since offSince (seconds of the year), or the
// program ends while it is on.
void DeviceOffEvent(DeviceEvents& events, int32_t offSince);

}  // namespace mon
