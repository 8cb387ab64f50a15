#include "monitor/app/remote_monitor.h"

#include <cstdio>
#include <memory>

#include "monitor/app/headless_feed.h"
#include "monitor/core/core_session.h"
#include "monitor/core/receiver.h"
#include "monitor/core/settings.h"
#include "monitor/core/tag_table.h"
#include "platform/exit_hooks.h"
#include "platform/screen.h"

#ifdef CM_HAVE_MQTT
#include "monitor/feed/remote_source.h"
#endif

namespace mon {

namespace {

// The waiting screen's free line between " Waiting for connection" and the F10 hint.
constexpr int kStateRow = 4;
constexpr size_t kStateWidth = 76;

}  // namespace

std::string RemoteClientId(const std::string& hostName, const std::string& prefix, long pid) {
  std::string id = DefaultClientId(hostName, "remote-" + prefix);
  const std::string tail = "-" + std::to_string(pid);
  if (id.size() + tail.size() > 64) id.resize(64 - tail.size());
  return id + tail;
}

#ifdef CM_HAVE_MQTT

namespace {

// The state line is written only while the waiting screen is up: no report yet, no page.
void ShowRemoteState(const CoreSession& core, const RemoteLink& remote) {
  if (core.tags.lockedProfile != 0 || core.receiver.decodedProfile != 0) return;
  std::string line = RemoteStateLine(remote, core.settings.english);
  line.resize(kStateWidth, ' ');
  host::Screen& scr = host::ActiveScreen();
  scr.GotoXY(1, kStateRow);
  scr.Write(line);
}

void RemoteChanged(CoreSession& core, const RemoteLink& remote) {
  // No retry mends a refused login: the run ends, the reason left on the screen.
  if (!remote.source->Refused().empty()) host::RequestTermination();
  const int port = remote.source->Charger().port;
  if (port != 0) core.settings.comPort = port;
  ShowRemoteState(core, remote);
}

}  // namespace

bool PrepareRemoteMonitor(CoreSession& core, RemoteLink& remote, const BrokerOptions& broker,
                          std::string&) {
  remote.source = std::make_shared<RemoteByteSource>(broker);
  remote.source->changed = [&core, &remote] { RemoteChanged(core, remote); };
  // Made before the terminal's, so it runs after the terminal is given back.
  host::AddExitHook([source = remote.source] {
    if (!source->Refused().empty())
      std::fprintf(stderr, "monitor: %s\n", source->Refused().c_str());
  });
  core.receiver.links.source = remote.source.get();
  return true;
}

bool RemoteMonitorActive(const RemoteLink& remote) { return remote.source != nullptr; }

void AdaptSettingsToRemote(Settings& settings) { settings.timeoutMs = 0; }

bool OpenRemoteLink(const CoreSession& core, RemoteLink& remote) {
  host::Screen& scr = host::ActiveScreen();
  if (remote.source->Open(0, 0, 'N', 8, 1)) {
    ShowRemoteState(core, remote);
    return true;
  }
  scr.WriteLn();
  scr.WriteLn("**ERROR: " + remote.source->Error());
  return false;
}

int RemoteExitCode(const RemoteLink& remote, int exitCode) {
  return remote.source && !remote.source->Refused().empty() ? kBrokerRefusedExitCode : exitCode;
}

std::string RemoteStateLine(const RemoteLink& remote, bool english) {
  const RemoteByteSource& r = *remote.source;
  const std::string error = r.Error();
  const std::string broker = r.Broker().host + ":" + std::to_string(r.Broker().port);
  if (!r.BrokerConnected()) {
    const std::string what = error.empty() ? (english ? "connecting" : "verbinde") : error;
    return " Broker " + broker + ": " + what;
  }
  const RemoteCharger& c = r.Charger();
  std::string line = (english ? " Charger " : " Ladeger\x84t ") + r.Broker().prefix + ": ";
  if (c.state.empty()) return line + (english ? "no status yet" : "noch kein Status");
  line += c.state;
  if (c.port != 0) line += ", COM" + std::to_string(c.port);
  return line;
}

#else

bool PrepareRemoteMonitor(CoreSession&, RemoteLink&, const BrokerOptions&, std::string& error) {
  error = "--remote needs the MQTT client library, which this monitor was built without";
  return false;
}
bool RemoteMonitorActive(const RemoteLink&) { return false; }
void AdaptSettingsToRemote(Settings&) {}
bool OpenRemoteLink(const CoreSession&, RemoteLink&) { return false; }
int RemoteExitCode(const RemoteLink&, int exitCode) { return exitCode; }
std::string RemoteStateLine(const RemoteLink&, bool) { return ""; }

#endif

}  // namespace mon
