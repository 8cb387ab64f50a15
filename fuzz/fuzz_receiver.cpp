// Arbitrary byte streams through ReceiveReport on an in-memory line: no crash, no state
// out of range, and no attempts that run on without taking bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "monitor/core/byte_source.h"
#include "monitor/core/core_session.h"
#include "monitor/core/device_events.h"
#include "monitor/core/protocol_file.h"
#include "monitor/core/receiver.h"
#include "monitor/core/settings.h"
#include "monitor/core/tag_table.h"
#include "platform/clock.h"
#include "platform/screen.h"

namespace {

constexpr size_t kHeader = 4;

// The first bytes choose the settings and how long the line stays quiet at its end.
struct Setup {
  bool timeMode, debugMode, deviceOn;
  int idleStepMs;
  int quietWaits;  // waits on an empty line before the abort key comes
  int16_t active, locked;
  int32_t timeoutMs;
};

Setup ReadSetup(const uint8_t* d) {
  Setup s;
  s.timeMode = d[0] & 1;
  s.debugMode = d[0] & 2;
  s.deviceOn = d[0] & 4;
  s.timeoutMs = (d[0] & 8) ? 0 : 1000 * (1 + (d[0] >> 4));
  s.idleStepMs = 1 + d[1] * 40;
  s.quietWaits = d[2] & 0x1F;
  s.active = static_cast<int16_t>(1 + (d[3] & 1));
  s.locked = static_cast<int16_t>((d[3] >> 1) % 3);
  return s;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeader) return 0;
  const Setup s = ReadSetup(data);
  static bool clockSet = false;
  if (!clockSet) {
    host::UseFakeClock(host::DateTime{});
    clockSet = true;
  }
  mon::CoreSession session;
  host::ActiveScreen().Reset();

  mon::Settings& st = session.settings;
  st.timeMode = s.timeMode;
  st.debugMode = s.debugMode;
  st.timeoutMs = s.timeoutMs;
  session.tags.activeProfile = s.active;
  session.tags.lockedProfile = s.locked;
  if (s.deviceOn) mon::DeviceOnEvent(session.deviceEvents);

  mon::MemoryByteSource source;
  source.data.assign(data + kHeader, data + size);
  int quietLeft = s.quietWaits;
  bool abort = false;
  source.onEmpty = [&](mon::MemoryByteSource&) {
    if (quietLeft-- <= 0) abort = true;
  };
  mon::Receiver& rx = session.receiver;
  rx.links.source = &source;
  rx.links.abortPending = [&] { return abort; };
  rx.links.idle = [&](int) { host::AdvanceFakeClock(s.idleStepMs); };
  rx.appliedProfile = s.active;
  rx.timeoutBase = host::MillisOfDay();

  while (!abort) {
    const size_t before = source.pos;
    mon::ReceiveReport(session);
    Check(rx.fill <= mon::kReceiveBufferSize);
    Check(session.tags.activeProfile >= 1 && session.tags.activeProfile <= 2);
    Check(rx.failures < 2);
    // A valid report needs bytes of its own; the idle attempts are bounded by the waits.
    Check(abort || source.pos > before);
    Check(rx.idleAttempts <= s.quietWaits + 10);
    rx.silenceStart = host::SecondsOfYear();
    rx.fill = 0;
  }
  return 0;
}
