#include "monitor/app/remote_monitor.h"

#include <cstdio>
#include <memory>

#include "monitor/app/headless_feed.h"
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

std::unique_ptr<RemoteByteSource> gRemote;

// The state line is written only while the waiting screen is up: no report yet, no page.
void ShowRemoteState() {
  if (LockedProfile() != 0 || TheReceiver().decodedProfile != 0) return;
  Settings& settings = TheSettings();
  std::string line = RemoteStateLine(settings.english);
  line.resize(kStateWidth, ' ');
  host::Screen& scr = host::ActiveScreen();
  scr.GotoXY(1, kStateRow);
  scr.Write(line);
}

void RemoteChanged() {
  // No retry mends a refused login: the run ends, the reason left on the screen.
  if (!gRemote->Refused().empty()) host::RequestTermination();
  const int port = gRemote->Charger().port;
  if (port != 0) TheSettings().comPort = port;
  ShowRemoteState();
}

}  // namespace

bool PrepareRemoteMonitor(const BrokerOptions& broker, std::string&) {
  gRemote = std::make_unique<RemoteByteSource>(broker);
  gRemote->changed = RemoteChanged;
  // Made before the terminal's, so it runs after the terminal is given back.
  host::AddExitHook([] {
    if (gRemote && !gRemote->Refused().empty()) std::fprintf(stderr, "monitor: %s\n", gRemote->Refused().c_str());
  });
  TheReceiver().links.source = gRemote.get();
  return true;
}

bool RemoteMonitorActive() { return gRemote != nullptr; }

void AdaptSettingsToRemote(Settings& settings) { settings.timeoutMs = 0; }

bool OpenRemoteLink() {
  host::Screen& scr = host::ActiveScreen();
  if (gRemote->Open(0, 0, 'N', 8, 1)) {
    ShowRemoteState();
    return true;
  }
  scr.WriteLn();
  scr.WriteLn("**ERROR: " + gRemote->Error());
  return false;
}

int RemoteExitCode(int exitCode) {
  return gRemote && !gRemote->Refused().empty() ? kBrokerRefusedExitCode : exitCode;
}

std::string RemoteStateLine(bool english) {
  const RemoteByteSource& r = *gRemote;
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

bool PrepareRemoteMonitor(const BrokerOptions&, std::string& error) {
  error = "--remote needs the MQTT client library, which this monitor was built without";
  return false;
}
bool RemoteMonitorActive() { return false; }
void AdaptSettingsToRemote(Settings&) {}
bool OpenRemoteLink() { return false; }
int RemoteExitCode(int exitCode) { return exitCode; }
std::string RemoteStateLine(bool) { return ""; }

#endif

}  // namespace mon
