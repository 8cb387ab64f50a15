#pragma once
#include "monitor/core/byte_source.h"
#include "monitor/core/device_events.h"
#include "monitor/core/help_context.h"
#include "monitor/core/loop_state.h"
#include "monitor/core/protocol_file.h"
#include "monitor/core/receiver.h"
#include "monitor/core/settings.h"
#include "monitor/core/tag_table.h"
#include "monitor/serial/async.h"

// What the core knows of one charger and its run: the options, the profiles and their
// tables, the receiver and the port it reads, the loop's state, the protocol file, the
// device events and the help context. A program makes one per charger and passes it down;
// the screens' and the program's records build on it.
namespace mon {

struct CoreSession {
  CoreSession() = default;
  CoreSession(const CoreSession&) = delete;
  CoreSession& operator=(const CoreSession&) = delete;

  Settings settings;
  TagTableState tags;
  AsyncDriver driver;
  SerialDriverSource serialSource{driver};
  Receiver receiver;
  MainLoop loop;
  ProtocolFile protocol;
  DeviceEvents deviceEvents;
  HelpContextState help;
};

// The receiver's source: its own link, else the session's serial driver.
inline ByteSource& ReceiverSource(CoreSession& core) {
  return core.receiver.links.source ? *core.receiver.links.source : core.serialSource;
}

}  // namespace mon
