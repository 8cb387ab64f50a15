/*
 * Stores the two handlers and runs them on the On and Off events, so that a handler reading
 * deviceOn still sees the state before the event.
 */
#include "monitor/core/device_events.h"

#include <utility>

namespace mon {

void SetDeviceEventHandlers(DeviceEvents& ev, std::function<void()> onHandler,
                            std::function<void(int32_t offSince)> offHandler) {
  ev.onHandler = std::move(onHandler);
  ev.offHandler = std::move(offHandler);
}

void DeviceOnEvent(DeviceEvents& ev) {
  if (ev.onHandler) ev.onHandler();
  ev.deviceOn = true;
}

void DeviceOffEvent(DeviceEvents& ev, int32_t offSince) {
  if (ev.offHandler) ev.offHandler(offSince);
  ev.deviceOn = false;
}

}  // namespace mon
