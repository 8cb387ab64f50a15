#include "monitor/core/receiver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "monitor/core/core_session.h"
#include "monitor/core/device_events.h"
#include "monitor/core/device_kinds.h"
#include "monitor/core/profile_lock.h"
#include "monitor/core/protocol_file.h"
#include "monitor/core/settings.h"
#include "platform/clock.h"
#include "platform/wait.h"
#include "toolkit/input_events.h"

namespace mon {
namespace {

constexpr int kDataBits = 8;
constexpr int32_t kMillisPerDay = 86400000;
constexpr int kFailuresPerSwitch = 2;
// Text older than this is flushed while the line is quiet.
constexpr int kProtocolFlushMs = 200;
// After this many attempts in a row without a byte the window is primed regardless, so
// that an unusual profile chain cannot keep re-decoding the same buffer.
constexpr int kMaxIdleAttempts = 8;

// Geometry of the active profile's reports.
struct Frame {
  int wordSize = 4;
  int words = 0;        // data words, limited to what the buffer holds
  int reportBytes = 0;  // marker, data words and the next marker
  int huntLimit = 0;
  uint8_t marker[4] = {};
};

// One call's view of the world.
struct Pass {
  CoreSession& core;
  TagTableState& tags;
  Receiver& rx;
  Settings& settings;
  ByteSource& source;
  Frame frame;
  bool tookByte = false;
  bool lineChanged = false;  // the connection changed during this attempt
};

Frame FrameOf(const LinkProfile& profile) {
  Frame f;
  f.wordSize = profile.wordSize == 2 ? 2 : 4;
  f.words = std::clamp<int>(profile.reportWords, 0, kMaxReportWords);
  f.reportBytes = (f.words + 2) * f.wordSize;
  // The hunt must be able to pass a whole report whose opening marker was damaged.
  f.huntLimit = std::max(kHuntTries, f.reportBytes + 1);
  const uint32_t m = FrameMarkerOf(profile);
  for (int i = 0; i < 4; ++i) f.marker[i] = static_cast<uint8_t>(m >> (8 * i));
  return f;
}

bool MarkerAt(const Pass& p, int offset) {
  return std::memcmp(&p.rx.buffer[offset], p.frame.marker, p.frame.wordSize) == 0;
}

bool RefreshAbort(Pass& p) {
  if (!p.rx.abortSeen) {
    const auto& fn = p.rx.links.abortPending;
    p.rx.abortSeen = fn ? fn() : tk::AbortPending();
  }
  return p.rx.abortSeen;
}

// The device went away, came back or the port changed: what was collected is of the old
// device and must not be completed with the new one's bytes.
void ForgetCollected(Pass& p) {
  const int ws = p.frame.wordSize;
  std::memset(p.rx.buffer.data(), 0xFF, static_cast<size_t>(2 * ws));
  std::memset(&p.rx.buffer[(p.frame.words + 1) * ws], 0xFF, static_cast<size_t>(ws));
  p.rx.fill = static_cast<uint16_t>(2 * ws);
  p.rx.invalid = true;
  p.lineChanged = true;
}

void Tell(const Pass& p, const ReceiverEvent& event) { Publish(p.rx.links.listeners, event); }

void TellProfileSwitch(const Pass& p) {
  Tell(p, {.kind = ReceiverEventKind::ProfileSwitch, .profile = p.tags.activeProfile});
}

void NoteLineChange(Pass& p) {
  if (!p.source.TakeLineChange()) return;
  ForgetCollected(p);
  Tell(p, {.kind = ReceiverEventKind::LineChanged});
}

bool TakeByte(Pass& p, uint8_t& byte) {
  NoteLineChange(p);
  if (!p.source.GetByte(byte)) return false;
  p.rx.silenceStart = 0;
  p.tookByte = true;
  if (p.settings.protocolFile) ProtocolWriteByte(p.core.protocol, byte);
  return true;
}

void RemoveFront(Receiver& rx, int count) {
  const int n = std::min<int>(count, rx.fill);
  std::memmove(rx.buffer.data(), rx.buffer.data() + n, static_cast<size_t>(rx.fill - n));
  rx.fill = static_cast<uint16_t>(rx.fill - n);
}

bool LineSettingsDiffer(const Pass& p, const LinkProfile& active) {
  const Receiver& rx = p.rx;
  if (rx.appliedProfile < 1 || rx.appliedProfile > ProfileCount(p.tags)) return true;
  const LinkProfile& applied = Profile(p.tags, rx.appliedProfile);
  return applied.baud != active.baud || applied.parity != active.parity;
}

void ApplyLineSettings(Pass& p) {
  const LinkProfile& active = ActiveLinkProfile(p.tags);
  if (!LineSettingsDiffer(p, active)) return;
  p.source.SetLine(active.baud, active.parity, kDataBits, active.stopBits);
  p.rx.appliedProfile = p.tags.activeProfile;
  // Bytes that came in under the old settings are worthless.
  for (int n = p.source.Count(); n > 0; --n) {
    uint8_t discard;
    if (!p.source.GetByte(discard)) break;
  }
  p.rx.fill = 4;
  std::memset(p.rx.buffer.data(), 0xFF, 8);
}

int32_t TimeoutElapsed(const Receiver& rx, int32_t now) {
  int32_t elapsed = now - rx.timeoutBase;
  if (elapsed < 0) elapsed += kMillisPerDay;  // the period ran over midnight
  return elapsed;
}

bool TimeoutCheck(Pass& p) {
  Settings& st = p.settings;
  if (st.timeoutMs <= 0) return false;
  const int32_t now = host::MillisOfDay();
  if (TimeoutElapsed(p.rx, now) <= st.timeoutMs) return false;

  Tell(p, {.kind = ReceiverEventKind::Timeout, .port = st.comPort});
  p.rx.timeoutBase = now;
  st.comPort = st.comPort == 1 ? 2 : 1;
  UnlockPageProfile(p.tags);
  p.rx.nextProfile = 1;
  p.source.Close();
  const LinkProfile& active = ActiveLinkProfile(p.tags);
  const bool opened =
      p.source.Open(st.comPort, active.baud, active.parity, kDataBits, active.stopBits);
  p.rx.appliedProfile = opened ? p.tags.activeProfile : int16_t{0};
  p.rx.invalid = true;
  Tell(p, {.kind = opened ? ReceiverEventKind::PortSwitched : ReceiverEventKind::PortFailed,
           .port = st.comPort});
  return true;
}

// The second of the year when the newest byte arrived. A wait for a whole report's bytes
// sleeps through the part of one that came last, so bytes are often taken seconds later.
int32_t LastByteSecond(Pass& p, const host::DateTime& now) {
  const int32_t second = host::SecondsOfYear(now);
  const int64_t arrived = p.source.LastByteMillis();
  if (arrived < 0) return second;
  const int64_t age = std::max<int64_t>(host::MonotonicMillis() - arrived, 0);
  const int64_t nowMs = int64_t{second} * 1000 + now.hundredths * 10;
  const auto at = static_cast<int32_t>((nowMs - age) / 1000);
  return at > 0 ? at : second;  // the year turned since: count from now
}

void SilenceCheck(Pass& p) {
  if (!p.core.deviceEvents.deviceOn) return;
  const host::DateTime clock = host::Now();
  const int32_t now = host::SecondsOfYear(clock);
  if (p.rx.silenceStart == 0) {
    p.rx.silenceStart = LastByteSecond(p, clock);
    return;
  }
  const int32_t quiet = now - p.rx.silenceStart;
  if (quiet < 0) {
    p.rx.silenceStart = now;  // the year turned; count the silence from here
  } else if (quiet > kSilenceSeconds) {
    DeviceOffEvent(p.core.deviceEvents, p.rx.silenceStart);
    Tell(p, {.kind = ReceiverEventKind::DeviceOff, .since = p.rx.silenceStart});
  }
}

int Earliest(int a, int b) { return a < 0 ? b : (b < 0 ? a : std::min(a, b)); }

// Milliseconds until the next check is due: the port timeout, the silence check while a
// device is on, the flush of pending protocol text; kNoDeadline when none is. The time of
// day counts in hundredths, so a wait ends one step past the moment to be sure to see it.
int IdleWaitMs(const Pass& p) {
  constexpr int kDayClockStepMs = 10;
  int wait = p.rx.links.longestWaitMs;
  if (p.settings.timeoutMs > 0) {
    const int32_t elapsed = TimeoutElapsed(p.rx, host::MillisOfDay());
    wait = std::max(p.settings.timeoutMs - elapsed + kDayClockStepMs, 1);
  }
  if (p.core.deviceEvents.deviceOn && p.rx.silenceStart != 0) {
    const host::DateTime now = host::Now();
    const int32_t left = p.rx.silenceStart + kSilenceSeconds + 1 - host::SecondsOfYear(now);
    wait = Earliest(wait, std::max(left * 1000 - now.hundredths * 10 + kDayClockStepMs, 1));
  }
  const ProtocolFile& pf = p.core.protocol;
  if (!pf.pending.empty()) {
    const int64_t age = host::MonotonicMillis() - pf.lastFlushMs;
    wait = Earliest(
        wait, static_cast<int>(std::clamp<int64_t>(kProtocolFlushMs - age, 1, kProtocolFlushMs)));
  }
  return wait;
}

// Nothing waits in the ring: the checks, then a wait until `need` bytes wait, a key comes
// or the next check is due.
// Another device under the port's name.
void TellLineNotice(Pass& p) {
  std::string notice = p.source.LineNotice();
  if (!notice.empty()) Tell(p, {.kind = ReceiverEventKind::LineNotice, .text = std::move(notice)});
}

bool Idle(Pass& p, int need) {
  TellLineNotice(p);
  const bool wasOn = p.core.deviceEvents.deviceOn;
  const bool switched = TimeoutCheck(p);
  SilenceCheck(p);
  FlushProtocolFileIfOlder(p.core.protocol, kProtocolFlushMs);
  // A switch or a device going off may be answered by an abort (a run that ends): it is
  // seen before a wait that may last until the next timeout.
  if ((switched || wasOn != p.core.deviceEvents.deviceOn) && RefreshAbort(p)) return switched;
  const int wait = IdleWaitMs(p);
  const auto& idle = p.rx.links.idle;
  if (idle) {
    // A simulated clock moves in short steps, and cannot wait forever.
    idle(wait == kNoDeadline ? kIdleWaitMs : std::min(wait, kIdleWaitMs));
  } else {
    p.source.WakeAt(need);
    // Bytes that came in after the ring was found empty end the wait at once.
    if (p.source.Count() < need)
      host::WaitForInput(wait == kNoDeadline ? host::kWaitForever : wait);
    p.source.WakeAt(1);
  }
  RefreshAbort(p);
  return switched;
}

void PrimeWindow(Pass& p) {
  const int16_t locked = p.tags.lockedProfile;
  const bool pageMatches = locked == 0 || locked == p.tags.activeProfile;
  if (!pageMatches && p.rx.idleAttempts < kMaxIdleAttempts) return;
  const int ws = p.frame.wordSize;
  std::memset(p.rx.buffer.data(), 0xFF, 4);
  std::memmove(&p.rx.buffer[ws], &p.rx.buffer[(p.frame.words + 1) * ws], static_cast<size_t>(ws));
}

void HuntMarker(Pass& p) {
  const int window = 2 * p.frame.wordSize;
  int tries = 1;
  while (!p.rx.abortSeen && !MarkerAt(p, 0) && tries < p.frame.huntLimit) {
    uint8_t byte;
    if (TakeByte(p, byte)) {
      std::memmove(p.rx.buffer.data(), p.rx.buffer.data() + 1, static_cast<size_t>(window - 1));
      p.rx.buffer[window - 1] = byte;
      p.rx.fill = static_cast<uint16_t>(window);
      ++tries;
    } else if (Idle(p, 1)) {
      tries += p.frame.huntLimit;
    }
  }
}

// The marker kept from the last report matched, and the word that came is a marker too: the
// device began anew (switched on again, restarted) and sent an opening marker of its own,
// which is the one that opens the report.
void PreferTheNewMarker(Pass& p) {
  const int ws = p.frame.wordSize;
  if (p.rx.fill != 2 * ws || !MarkerAt(p, 0) || !MarkerAt(p, ws)) return;
  std::memmove(p.rx.buffer.data(), p.rx.buffer.data() + ws, static_cast<size_t>(ws));
  p.rx.fill = static_cast<uint16_t>(ws);
}

// Takes up to max bytes into the buffer at fill; false when none waited.
bool TakeBytes(Pass& p, int max) {
  NoteLineChange(p);
  if (p.rx.invalid) return false;
  uint8_t* at = &p.rx.buffer[p.rx.fill];
  const int n = p.source.GetBytes(at, max);
  if (n <= 0) return false;
  p.rx.silenceStart = 0;
  p.tookByte = true;
  if (p.settings.protocolFile) {
    for (int i = 0; i < n; ++i) ProtocolWriteByte(p.core.protocol, at[i]);
  }
  p.rx.fill = static_cast<uint16_t>(p.rx.fill + n);
  return true;
}

void CollectReport(Pass& p) {
  while (p.frame.reportBytes > p.rx.fill && !p.rx.abortSeen && !p.rx.invalid) {
    if (!TakeBytes(p, p.frame.reportBytes - p.rx.fill) && !p.rx.invalid)
      Idle(p, p.frame.reportBytes - p.rx.fill);
  }
}

void DecodeReport(Pass& p) {
  const int ws = p.frame.wordSize;
  LinkProfile& profile = ActiveLinkProfile(p.tags);
  const int lastSlot = std::min(p.frame.words, LastSlot(profile) - 1);
  for (int i = 1; i <= lastSlot && !p.rx.invalid; ++i) {
    StoreWord(profile.table[i], &p.rx.buffer[i * ws], ws, p.rx.invalid);
  }
  if (!MarkerAt(p, (p.frame.words + 1) * ws)) p.rx.invalid = true;
}

// Two failures in a row: try the next profile of the chain 1, 2, 3, ..., 1 (with the two
// built-in ones alone: the other one of the pair).
void SwitchProfile(Pass& p) {
  int16_t target = p.rx.nextProfile;
  const int16_t following = NextInChain(p.tags, p.tags.activeProfile);
  if (target == p.tags.activeProfile || target < 1 || target > ProfileCount(p.tags))
    target = following;
  if (target > ProfileCount(p.tags)) return;
  p.tags.activeProfile = target;
  p.rx.nextProfile = NextInChain(p.tags, p.tags.activeProfile);
  ApplyLineSettings(p);
  p.rx.failures = 0;
  p.frame = FrameOf(ActiveLinkProfile(p.tags));
  TellProfileSwitch(p);
}

void Resynchronise(Pass& p) {
  const int window = 2 * p.frame.wordSize;
  int pos = 0;
  while (pos + window < p.rx.fill && !MarkerAt(p, pos)) ++pos;
  ++p.rx.resyncs;
  Tell(p,
       {.kind = ReceiverEventKind::Resync, .profile = p.tags.activeProfile, .count = p.rx.resyncs});
  RemoveFront(p.rx, pos);
}

void Outcome(Pass& p) {
  if (p.rx.invalid) {
    if (++p.rx.failures >= kFailuresPerSwitch) SwitchProfile(p);
    Resynchronise(p);
    return;
  }
  p.rx.failures = 0;
  p.rx.silenceStart = 0;
  p.rx.reportBytes = static_cast<uint16_t>(p.frame.reportBytes);
  if (!p.core.deviceEvents.deviceOn && !RefreshAbort(p)) {
    p.source.CheckOwner();
    DeviceOnEvent(p.core.deviceEvents);
    Tell(p, {.kind = ReceiverEventKind::DeviceOn});
  }
}

// Steps after the collection: skip, or decode and judge the report.
void FinishAttempt(Pass& p, int& skips) {
  const bool complete = !p.rx.invalid && p.rx.fill >= p.frame.reportBytes;
  if ((p.rx.abortSeen || p.lineChanged) && !complete) {
    // Cut short by a key or a change of the connection: no report to decode, no failure
    // of the line. Once bytes of it
    // were taken, the kept marker no longer lines up with what follows, so the next
    // window is not primed with it.
    p.rx.invalid = true;
    if (p.tookByte) {
      const int ws = p.frame.wordSize;
      std::memset(&p.rx.buffer[(p.frame.words + 1) * ws], 0xFF, static_cast<size_t>(ws));
    }
    return;
  }
  if (complete) p.settings.timeoutMs = 0;  // connected: no more port switching
  if (skips > 0) {
    p.rx.invalid = true;
    --skips;
    RemoveFront(p.rx, (p.frame.words + 1) * p.frame.wordSize);
    return;
  }
  DecodeReport(p);
  Outcome(p);
}

// One attempt at a report; skips counts the reports still to drop.
void Attempt(Pass& p, int& skips) {
  p.tookByte = false;
  p.lineChanged = false;
  ApplyLineSettings(p);
  p.frame = FrameOf(ActiveLinkProfile(p.tags));
  PrimeWindow(p);
  p.rx.invalid = true;
  HuntMarker(p);
  PreferTheNewMarker(p);
  p.rx.invalid = !MarkerAt(p, 0);
  CollectReport(p);
  FinishAttempt(p, skips);
  p.rx.idleAttempts = p.tookByte ? 0 : p.rx.idleAttempts + 1;
  FlushProtocolFile(p.core.protocol);
}

void UpdateDrivingFlags(Receiver& rx, TagTableState& tags) {
  UpdateDeviceKind(tags);
  const DeviceKindRow& kind = CurrentKindRow(tags);
  rx.driving = kind.driving;
  rx.drivingWithSpeed = kind.drivingWithSpeed;
}

// A charger whose PENER word is 0 is shown with the VKR table, one that sends a value
// there with the MORV table.
void ApplyProfileKey(const Pass& p) {
  if (!CurrentKindRow(p.tags).profileKey) return;
  const TagRecord& pener = ActiveLinkProfile(p.tags).table[kPenerSlot];
  int target = p.tags.activeProfile;
  if (pener.value == 0 && pener.reference != 0) {
    --target;
  } else if (pener.value != 0 && pener.reference == 0) {
    ++target;
  }
  if (target == p.tags.activeProfile || target < 1 || target > ProfileCount(p.tags)) return;
  p.tags.activeProfile = static_cast<int16_t>(target);
  TellProfileSwitch(p);
}

// The profile key chose another table: the same report, decoded with it, gives that
// table its first values, so the page and the log now set up for it never show an
// empty table. Only a report of the same shape can be read with both.
void DecodeIntoChosenTable(Pass& p) {
  if (p.tags.activeProfile == p.rx.decodedProfile) return;
  const Frame chosen = FrameOf(ActiveLinkProfile(p.tags));
  if (chosen.wordSize != p.frame.wordSize || chosen.words != p.frame.words ||
      std::memcmp(chosen.marker, p.frame.marker, sizeof chosen.marker) != 0) {
    return;
  }
  DecodeReport(p);
  if (!p.rx.invalid) p.rx.decodedProfile = p.tags.activeProfile;
  p.rx.invalid = false;  // the report itself was valid
}

}  // namespace

void SubscribeToReceiver(Receiver& rx, ReceiverListener listener) {
  rx.links.listeners.push_back(std::move(listener));
}

void PublishReceiverEvent(const Receiver& rx, const ReceiverEvent& event) {
  Publish(rx.links.listeners, event);
}

std::string_view LastReportBytes(const Receiver& rx) {
  if (rx.invalid) return {};
  return {reinterpret_cast<const char*>(rx.buffer.data()), rx.reportBytes};
}

int16_t NextInChain(const TagTableState& tags, int profile) {
  const int count = ProfileCount(tags);
  if (count < 1) return 1;
  return static_cast<int16_t>((profile >= 1 && profile < count) ? profile + 1 : 1);
}

uint32_t FrameMarkerOf(const LinkProfile& profile) {
  const double ref = profile.table[0].reference;
  const uint32_t pattern = static_cast<uint32_t>(static_cast<int64_t>(std::llround(ref)));
  return profile.wordSize == 2 ? (pattern & 0xFFFFu) : pattern;
}

int SkipCount(int waiting, bool timeMode) {
  if (timeMode || waiting <= kSkipThreshold) return 0;
  return std::min(waiting / kSkipDivisor - 1, kMaxSkips);
}

void ReceiveReport(CoreSession& core) {
  Receiver& rx = core.receiver;
  ByteSource& source = ReceiverSource(core);
  Pass p{core, core.tags, rx, core.settings, source, {}};
  rx.abortSeen = false;
  int skips = SkipCount(source.Count(), p.settings.timeMode);
  do {
    RefreshAbort(p);
    Attempt(p, skips);
  } while (!rx.abortSeen && rx.invalid);
  UpdateDrivingFlags(rx, core.tags);
  if (!rx.invalid) {
    rx.decodedProfile = core.tags.activeProfile;
    ApplyProfileKey(p);
    DecodeIntoChosenTable(p);
  }
}

}  // namespace mon
