/*
 * Keeps one device-on flag and passes the On and Off events to optional handlers. A handler runs
 * before the flag changes, so DeviceIsOn still gives the old state inside it; without a handler
 * the flag changes all the same.
 */
#include "monitor/core/device_events.h"

#include <utility>

namespace mon {

DeviceEvents& TheDeviceEvents() {
  static DeviceEvents events;
  return events;
}

void ResetDeviceEvents() { TheDeviceEvents() = DeviceEvents{}; }

void SetDeviceEventHandlers(std::function<void()> onHandler,
                            std::function<void(int32_t offSince)> offHandler) {
  DeviceEvents& ev = TheDeviceEvents();
  ev.onHandler = std::move(onHandler);
  ev.offHandler = std::move(offHandler);
}

bool DeviceIsOn() { return TheDeviceEvents().deviceOn; }

void DeviceOnEvent() {
  DeviceEvents& ev = TheDeviceEvents();
  if (ev.onHandler) ev.onHandler();
  ev.deviceOn = true;
}

void DeviceOffEvent(int32_t offSince) {
  DeviceEvents& ev = TheDeviceEvents();
  if (ev.offHandler) ev.offHandler(offSince);
  ev.deviceOn = false;
}

}  // namespace mon
