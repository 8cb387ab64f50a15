#pragma once
#include <memory>
#include <string>

#include "monitor/feed/broker_options.h"

// The interactive monitor fed from a broker (--remote URL): the receiver reads the charger's
// report bytes from PREFIX/report instead of a serial port. There is no other port to switch
// to: the waiting screen tells the broker's and the charger's state instead, and the title
// names the charger's port from its retained status.
namespace mon {

struct CoreSession;
struct Settings;
class RemoteByteSource;

// The broker source of a run fed from a broker; none for a serial port. Shared with the exit
// hook that tells a refused login once the terminal is given back.
struct RemoteLink {
  std::shared_ptr<RemoteByteSource> source;
};

// Makes the broker source the receiver's for the coming run; false with a reason when the
// monitor was built without the MQTT client library.
bool PrepareRemoteMonitor(CoreSession& core, RemoteLink& remote, const BrokerOptions& broker,
                          std::string& error);
bool RemoteMonitorActive(const RemoteLink& remote);
// No port switching on timeout; the port of the title from the charger while it is known.
void AdaptSettingsToRemote(Settings& settings);
// Connects (the port opening of the serial case); on failure the reason is on the screen.
bool OpenRemoteLink(const CoreSession& core, RemoteLink& remote);
// The client id of a remote monitor: its own per run, so that it never pushes out the
// charger's publishing monitor or another technician.
std::string RemoteClientId(const std::string& hostName, const std::string& prefix, long pid);
// The run's exit code: that of a refused login or TLS setup when the broker ended it.
int RemoteExitCode(const RemoteLink& remote, int exitCode);
// The waiting screen's line of the broker's and the charger's state (CP437).
std::string RemoteStateLine(const RemoteLink& remote, bool english);

}  // namespace mon
