#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include <memory>
#include <new>

#include "monitor/core/byte_source.h"
#include "monitor/core/core_session.h"
#include "monitor/screens/receiver_display.h"
#include "platform/clock.h"
#include "platform/screen.h"

namespace mon::testing {

constexpr int kWords = 67;
constexpr int kReportBytes = 4 + kWords * 4;  // marker and data words
constexpr uint8_t kMarker[4] = {0x00, 0x80, 0x00, 0x80};
constexpr int kUBattSlot = 7;
constexpr int kT1BattSlot = 11;
constexpr int kGenerSlot = 18;

// Data words 1..67 of one report (index 0 unused); all zero is a valid charger report.
using Words = std::array<uint32_t, kWords + 1>;

inline Words WordsWithUBatt(uint32_t raw) {
  Words w{};
  w[kUBattSlot] = raw;
  return w;
}

inline void AppendWord(std::vector<uint8_t>& out, uint32_t word) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(word >> (8 * i)));
}

// Marker and data words of one report.
inline std::vector<uint8_t> ReportBytes(const Words& words) {
  std::vector<uint8_t> out(kMarker, kMarker + 4);
  for (int i = 1; i <= kWords; ++i) AppendWord(out, words[i]);
  return out;
}

// Back-to-back reports and the marker that closes the last one.
inline std::vector<uint8_t> Stream(const std::vector<Words>& reports) {
  std::vector<uint8_t> out;
  for (const Words& w : reports) {
    const std::vector<uint8_t> r = ReportBytes(w);
    out.insert(out.end(), r.begin(), r.end());
  }
  out.insert(out.end(), kMarker, kMarker + 4);
  return out;
}

inline double UBattOf(uint32_t raw) { return raw / 131.072; }

// A fresh record in place of the old one (which is closed first), for the next case of a
// table of cases.
template <class Record>
void Renew(Record& record) {
  std::destroy_at(&record);
  ::new (static_cast<void*>(&record)) Record();
}

inline host::DateTime NoonOfMay3() {
  host::DateTime t;
  t.year = 2026;
  t.month = 5;
  t.day = 3;
  t.hour = 12;
  return t;
}

// A receiver as start-up leaves it, on an in-memory line, with the fake clock; an abort
// is raised when the line runs dry unless a test feeds more.
class ReceiverTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(NoonOfMay3()); }

  void Start(const host::DateTime& when) {
    host::UseFakeClock(when);
    Renew(session);
    host::ActiveScreen().Reset();
    source = MemoryByteSource{};
    // As if the bytes arrived while the receiver reads them: no backlog.
    source.countCap = kReportBytes;
    abort = false;
    onEvents = 0;
    offTimes.clear();
    Receiver& rx = session.receiver;
    rx.links.source = &source;
    rx.links.abortPending = [this] { return abort; };
    rx.links.idle = [](int ms) { host::AdvanceFakeClock(ms); };
    SubscribeReceiverDisplay(session);
    rx.appliedProfile = session.tags.activeProfile;
    rx.timeoutBase = host::MillisOfDay();
    source.openPort = 1;
    source.onEmpty = [this](MemoryByteSource&) { abort = true; };
    SetDeviceEventHandlers(
        session.deviceEvents, [this] { ++onEvents; },
        [this](int32_t since) { offTimes.push_back(since); });
  }

  void TearDown() override { host::UseRealClock(); }

  // One pass of the main loop around the receiver.
  void Receive() {
    abort = false;
    ReceiveReport(session);
    session.receiver.silenceStart = host::SecondsOfYear();
    session.receiver.fill = 0;
  }

  double Value(int profile, int slot) { return Profile(session.tags, profile).table[slot].value; }

  CoreSession session;
  MemoryByteSource source;
  bool abort = false;
  int onEvents = 0;
  std::vector<int32_t> offTimes;
};

}  // namespace mon::testing
