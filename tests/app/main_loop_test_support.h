#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "monitor/app/loop_hooks.h"
#include "monitor/app/main_loop.h"
#include "monitor/app/monitor_session.h"
#include "monitor/app/startup.h"
#include "monitor/core/byte_source.h"
#include "monitor/core/device_events.h"
#include "monitor/core/help_context.h"
#include "monitor/core/protocol_file.h"
#include "monitor/core/receiver.h"
#include "monitor/core/settings.h"
#include "monitor/core/tag_table.h"
#include "monitor/screens/receiver_display.h"
#include "monitor/screens/tag_display.h"
#include "platform/clock.h"
#include "platform/exit_hooks.h"
#include "platform/screen.h"
#include "platform/sound.h"
#include "platform/terminal.h"
#include "tests/toolkit/window_test_support.h"
#include "toolkit/markup_dialog.h"

namespace mon::looptest {

constexpr uint8_t kMarker[4] = {0x00, 0x80, 0x00, 0x80};

// The charger's slots the loop reads (report word i goes to slot i).
constexpr int kErrbitsSlot = 2;
constexpr int kFOutSlot = 6;
constexpr int kUBattSlot = 7;
constexpr int kTEndSlot = 10;

// Raw words of the charger's values (the divisors of the charger table).
inline uint32_t FOutWord(double hz) { return static_cast<uint32_t>(hz * 0.1398096 + 0.5); }
inline uint32_t TEndWord(double celsius) { return static_cast<uint32_t>(celsius * 327.68 + 0.5); }

inline host::DateTime At(int hour, int minute, int second) {
  host::DateTime t;
  t.year = 2026;
  t.month = 5;
  t.day = 3;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  return t;
}

// A drive profile with the slots the derived tags need, all plain signed words.
inline int RegisterDriveProfile(TagTableState& tags, DeviceKind kind, int reportWords) {
  LinkProfile p;
  p.reportWords = static_cast<int16_t>(reportWords);
  p.tagCount = static_cast<int16_t>(reportWords);
  p.table = EmptyTagTable();
  const char* names[] = {"KMZ", "UPM_FEIN", "KMH", "ZEIT", "KMHMIT"};
  for (int i = 0; i < 5; ++i) {
    TagRecord& slot = p.table[i + 1];
    slot.name = names[i];
    slot.encoding = i < 2 ? 0 : 5;  // the computed ones are left alone by reports
    slot.divisor = 1;
    slot.picture = "#######";
  }
  int n = RegisterProfile(tags, p);
  EXPECT_EQ(DeviceKindOf(reportWords), kind);
  return n;
}

// The main loop as start-up leaves it: window 1 over the screen, a receiver on an in-memory
// line, the fake clock, captured sound, idle hooks that
// count what the loop asked of them.
class MainLoopTest : public tktest::ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    host::UseFakeClock(At(12, 0, 0));
    tk::ResetMarkup();
    host::ResetSound();
    host::SetSoundBackend(host::SoundBackend::Capture);
    host::ClearCapturedTones();

    LoopHooks& hooks = session.hooks;
    hooks.preparePage = [this](ScreenSession&) {
      ++pagesPrepared;
      host::ActiveScreen().ClrScr();
      session.tags.lockedProfile = session.tags.activeProfile;
    };
    hooks.drawBannerPage = [this](ScreenSession&, int offset, int size) {
      bannerPages.push_back({offset, size});
    };

    OpenScreenWindow();
    tk::InitZones(session.loop.zones);

    source = MemoryByteSource{};
    source.openPort = 1;
    source.countCap = 0;  // bytes arrive as the receiver reads them: no backlog
    source.onEmpty = [this](MemoryByteSource&) { starved = true; };
    Receiver& rx = session.receiver;
    rx.links.source = &source;
    rx.links.abortPending = [this] { return starved || tk::AbortPending(); };
    rx.links.idle = [](int ms) { host::AdvanceFakeClock(ms); };
    SubscribeReceiverDisplay(session);
    UseProfile(session.tags.activeProfile);
    rx.timeoutBase = host::MillisOfDay();
  }

  void TearDown() override {
    host::ResetSound();
    tk::ResetMarkup();
    host::ClearTerminationRequest();
    ToolkitTest::TearDown();
  }

  // A fresh loop record for the next case of a table.
  void RestartLoop() {
    session.loop = MainLoop{};
    session.loopDisplay = LoopDisplayState{};
    tk::InitZones(session.loop.zones);
    if (tk::CurrentWindow() != 1) OpenScreenWindow();  // an exit sequence closed it
  }

  void UseProfile(int profile) {
    session.tags.activeProfile = static_cast<int16_t>(profile);
    session.receiver.appliedProfile = static_cast<int16_t>(profile);
    UpdateDeviceKind(session.tags);
  }

  // Data words 1..n of the active profile's report (index 0 unused), all 0 by default.
  std::vector<uint32_t> Words() const {
    return std::vector<uint32_t>(ActiveLinkProfile(session.tags).reportWords + 1, 0);
  }

  // A report's words and the marker that closes it; a report of another profile than the
  // last one starts with its own marker.
  void Send(const std::vector<uint32_t>& words) {
    if (framedProfile != session.tags.activeProfile) {
      source.Feed(kMarker);
      framedProfile = session.tags.activeProfile;
    }
    for (size_t i = 1; i < words.size(); ++i)
      for (int b = 0; b < 4; ++b) source.data.push_back(static_cast<uint8_t>(words[i] >> (8 * b)));
    source.Feed(kMarker);
  }

  // One report after `ms` of line time, then one pass; the pass's result.
  bool Pass(const std::vector<uint32_t>& words, int ms = 300) {
    host::AdvanceFakeClock(ms);
    Send(words);
    starved = false;
    bool going = RunPass(session);
    EXPECT_FALSE(starved) << "the pass ran out of bytes";
    return going;
  }

  static std::string Row(int row, int x1 = 1, int x2 = host::kScreenCols) {
    return RowText(row, x1, x2);
  }

  MonitorSession session;
  MemoryByteSource source;
  bool starved = false;
  int framedProfile = 0;
  int pagesPrepared = 0;
  struct BannerPage {
    int offset, size;
    bool operator==(const BannerPage&) const = default;
  };
  std::vector<BannerPage> bannerPages;
};

}  // namespace mon::looptest
