#include "monitor/app/main_loop.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "monitor/app/loop_hooks.h"
#include "monitor/app/test_mode.h"
#include "monitor/core/device_events.h"
#include "monitor/core/device_kinds.h"
#include "monitor/core/help_context.h"
#include "monitor/core/protocol_file.h"
#include "monitor/core/receiver.h"
#include "monitor/core/settings.h"
#include "monitor/core/tag_table.h"
#include "monitor/screens/data_log.h"
#include "monitor/screens/status_help.h"
#include "monitor/screens/tag_display.h"
#include "platform/clock.h"
#include "platform/exit_hooks.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "toolkit/input_events.h"
#include "toolkit/markup_dialog.h"
#include "toolkit/window_manager.h"

namespace mon {

namespace {

constexpr int kBusyThreshold = 825;
constexpr int kBannerPageMax = 5;
constexpr int kDebugBarCells = 65;
constexpr int kRowsLostColumn = 78;

using host::Scr;

ByteSource& Source() { return ReceiverSource(); }

// Entries on one banner page: all of them, at most five.
int BannerPageSize(int entries) { return entries < kBannerPageMax ? entries : kBannerPageMax; }

// The page from the offset is a whole one.
bool BannerPageFits(const Settings& settings, int offset, int pageSize, int entries) {
  return settings.bannerOn && entries > 0 && offset + pageSize <= entries;
}

// The rows of the title and the debug line.
int TitleRow() { return CurrentKindRow().topRows ? 1 : 2; }
int DebugRow() { return CurrentKindRow().topRows ? 2 : 25; }

// With a backlog every other pass does only the reception, so the ring drains.
void UpdateBusyCounter() {
  LoopDisplayState& display = TheLoopDisplay();
  if (!TheSettings().timeMode && Source().Count() > kBusyThreshold) {
    display.busyCounter = static_cast<uint8_t>((display.busyCounter + 1) % 4);
  } else {
    display.busyCounter = 0;
  }
}

// The counter's odd counts (1 and 3) are the passes that do only the reception.
bool OnlyReceiving(uint8_t busyCounter) { return busyCounter == 1 || busyCounter == 3; }

std::string BarText(bool (*star)(int i, int limit), int limit) {
  std::string text;
  for (int i = 0; i < kDebugBarCells; ++i) text += star(i, limit) ? '*' : '-';
  return text;
}

// Time mode: the pass measures its period and the ring's reserve, then waits for it.
void WriteTimeModeBar(MainLoop& loop) {
  Receiver& rx = TheReceiver();
  int32_t t = host::MillisOfDay();
  loop.loopPeriod = (t - rx.timeoutBase + 2 * loop.loopPeriod) / 3;
  rx.timeoutBase = t;
  loop.freeRingLevel = ((4096 - Source().Count()) / 10 + loop.freeRingLevel) / 2;
  if (loop.freeRingLevel < loop.loopPeriod) {
    loop.spareLevel =
        ((loop.loopPeriod - loop.freeRingLevel) * 64 / loop.loopPeriod + loop.spareLevel) / 2;
  }
  Scr().Write(BarText([](int i, int limit) { return i > limit; }, loop.spareLevel));
  host::Delay(loop.freeRingLevel);
}

void WriteDebugLine(MainLoop& loop) {
  Scr().GotoXY(1, DebugRow());
  Scr().Write("|");
  if (TheSettings().timeMode) {
    WriteTimeModeBar(loop);
  } else {
    Scr().Write(BarText([](int i, int limit) { return i < limit; }, Source().Count() / 64));
  }
  uint8_t busy = TheLoopDisplay().busyCounter;
  Scr().WriteChar(busy != 0 ? static_cast<uint8_t>('0' + busy) : '|');
}

void StoreDerivedTags(MainLoop& loop) {
  // A generic device's slots hold what it sends, whatever their names.
  if (!CurrentKindRow().derivedTags) return;
  SetTagValue("KMHMIT", CurrentKindRow().tripAverage
                            ? KmhMitValue(loop.now, loop.stopwatchStart, GetTagValue("KMZ"),
                                          loop.stopwatchDistance)
                            : 0.0);
  SetTagValue("ZEIT", ZeitValue(loop.now, loop.stopwatchStart));
}

bool LogRowDue(const MainLoop& loop, const Settings& settings) {
  // The seconds of the year start again at New Year and step back when summer time ends:
  // a clock that went back makes a row due too, or none would come for up to a year.
  return loop.lastLogTime + settings.logSeconds <= loop.now || loop.now < loop.lastLogTime;
}

// Rows of the data log or lines of the protocol file that a full disk did not take: one
// mark at the right end of the title row, which the page leaves blank.
void ShowRowsLostMark() {
  if (LogRowsLost() + TheProtocolFile().rowsLost == 0) return;
  Scr().GotoXY(kRowsLostColumn, TitleRow());
  Scr().Write("!");
}

// The report was decoded into one table and its profile key chose another, whose page
// and log columns are set up now but whose table is still empty: its values come with
// the next report, and only then are they drawn and logged.
bool ValuesOfAnotherTable(const Receiver& rx) {
  return rx.decodedProfile != 0 && rx.decodedProfile != ActiveProfile();
}

void StartLogRow(MainLoop& loop) {
  const Settings& settings = TheSettings();
  if (settings.logOn && LogRowDue(loop, settings)) {
    loop.lastLogTime = loop.now;
    loop.logLineDue = true;
    TheLoopHooks().writeLogTime();
    Scr().Write("*");
  } else {
    loop.logLineDue = false;
    Scr().Write(" ");
  }
}

void DrawValues(MainLoop& loop) {
  const Settings& settings = TheSettings();
  LoopHooks& hooks = TheLoopHooks();
  int count = hooks.bannerCount();
  if (settings.bannerOn) loop.bannerPageSize = BannerPageSize(count);
  loop.bannerShown = BannerPageFits(settings, loop.bannerOffset, loop.bannerPageSize, count);
  if (loop.bannerShown) {
    hooks.drawBannerPage(loop.bannerOffset, loop.bannerPageSize);
    return;
  }
  const LinkProfile& profile = ActiveLinkProfile();
  for (int i = 1; i <= profile.tagCount && i < LastSlot(profile); ++i) {
    if (profile.table[i].order > 0) ShowTag(profile.table[i]);
  }
}

void StoreKmh() {
  if (CurrentKindRow().driving) {
    SetTagValue("KMH", GetTagValue("UPM_FEIN") / TheSettings().kmConstant * 60);
  }
}

struct KeyLabel {
  int x, y;
  const char* text;
};
struct KeyLabels {
  KeyLabel f1, f10;
};

bool LabelsOf(const MainLoop& loop, KeyLabels& labels) {
  bool english = TheSettings().english;
  if (loop.bannerShown) {
    if (TheLoopHooks().bannerWide()) return false;
    labels = english ? KeyLabels{{2, 20, "Help <~F1~>"}, {2, 21, "Exit <~F10~>"}}
                     : KeyLabels{{2, 20, "Hilfe <~F1~>"}, {2, 21, "Ende <~F10~>"}};
    return true;
  }
  const DeviceKindRow& kind = CurrentKindRow();
  if (kind.f1.text == nullptr || kind.f10.text == nullptr) return false;
  labels = {{kind.f1.x, kind.f1.y, kind.f1.text}, {kind.f10.x, kind.f10.y, kind.f10.text}};
  return true;
}

// The key labels as zones and one poll without waiting.
uint16_t PollEvents(MainLoop& loop) {
  KeyLabels labels;
  if (LabelsOf(loop, labels)) {
    tk::AddZone(labels.f1.x, labels.f1.y, keys::kF1, labels.f1.text, loop.zones);
    tk::AddZone(labels.f10.x, labels.f10.y, keys::kF10, labels.f10.text, loop.zones);
  }
  tk::AddZone(1, 1, ' ', "", loop.zones);
  tk::EventWaitSettings& wait = tk::TheWaitSettings();
  bool saved = wait.ReturnOnAnyEvent;
  wait.ReturnOnAnyEvent = true;
  uint16_t key = 0;
  tk::WaitEvent(key, loop.zones);
  wait.ReturnOnAnyEvent = saved;
  tk::RemoveZone(' ', loop.zones);
  tk::RemoveZone(keys::kF1, loop.zones);
  tk::RemoveZone(keys::kF10, loop.zones);
  if (key == keys::kCtrlC) key = keys::kF10;
  return key;
}

// Trip, total and stopwatch belong to the known driving and charging kinds.
bool DistanceKey(uint16_t key) {
  return key == keys::kF2 || key == keys::kF3 || key == keys::kF4 || key == keys::kF5;
}

void HandleKey(MainLoop& loop) {
  if (!CurrentKindRow().distanceKeys && DistanceKey(loop.key)) return;
  switch (loop.key) {
    case keys::kF1: ShowDeviceHelp(); break;
    case keys::kF2: ShowTripOrRestartIt(); break;
    case keys::kF3: ShowTotalDistance(); break;
    case keys::kF4: ShowStopwatchOrRestartIt(); break;
    case keys::kF5: ShowTimeOfDay(); break;
    default: return;
  }
  loop.key = 0;
}

bool EndRequested(const MainLoop& loop) {
  if (loop.key == keys::kF10 || host::TerminationRequested()) return true;
  return TheSettings().testMode && (loop.key == 'N' || loop.key == 'n');
}

std::string RoundedText(double value) {
  return std::to_string(static_cast<long long>(std::llround(value)));
}

}  // namespace

namespace {
// Seconds within a day, also for a difference that went negative: the seconds of the year
// start again at New Year (a whole number of days), so a stopwatch keeps counting over it.
int32_t DaySeconds(int32_t seconds) { return (seconds % 86400 + 86400) % 86400; }
}  // namespace

int32_t ZeitValue(int32_t now, int32_t stopwatchStart) {
  int32_t s = DaySeconds(stopwatchStart >= 0 ? now - stopwatchStart : now);
  return (s / 3600) * 10000 + ((s % 3600) / 60) * 100 + s % 60;
}

double KmhMitValue(int32_t now, int32_t stopwatchStart, double kmz, double stopwatchDistance) {
  if (stopwatchStart == 0 || stopwatchStart == now) return 0;
  int32_t elapsed = DaySeconds(now - std::abs(stopwatchStart));
  if (elapsed == 0) return 0;
  return (kmz - stopwatchDistance) * 3600 / elapsed;
}

void SetUpPage() {
  const Settings& settings = TheSettings();
  LoopHooks& hooks = TheLoopHooks();
  hooks.preparePage();
  if (settings.logOn) hooks.writeLogHeader();
  // Clear when the banner page will stand over the frame; counting a full page of five
  // here would leave the frame under a banner of fewer than five entries.
  MainLoop& loop = TheMainLoop();
  int count = hooks.bannerCount();
  if (BannerPageFits(settings, loop.bannerOffset, BannerPageSize(count), count)) Scr().ClrScr();
}

void ShowDeviceHelp() {
  SetHelpContext("");
  const DeviceKindRow& kind = CurrentKindRow();
  if (kind.statusContext != nullptr) {
    SetHelpContext(kind.statusContext);
    AddHelpKeyword("ERR:" + RoundedText(GetTagValue("ERRBITS")));
    // A charger that sends a PENER value is a MORV.
    if (kind.profileKey && GetTagValue("PENER") != 0) AddHelpKeyword("MORV");
    ShowStatusHelp();
  } else if (kind.helpTopic != nullptr) {
    tk::ShowHelp(kind.helpTopic);
  }
}

void ShowTripOrRestartIt() {
  double& base = TheLoopDisplay().dayDistanceBase;
  base = base >= 0 ? GetTagValue("KMZ") : -base;
}

void ShowTotalDistance() {
  double& base = TheLoopDisplay().dayDistanceBase;
  base = -std::fabs(base);
}

void ShowStopwatchOrRestartIt() {
  MainLoop& loop = TheMainLoop();
  if (loop.stopwatchStart >= 0) {
    loop.stopwatchStart = host::SecondsOfYear();
    loop.stopwatchDistance = GetTagValue("KMZ");
  } else {
    loop.stopwatchStart = -loop.stopwatchStart;
  }
}

void ShowTimeOfDay() {
  MainLoop& loop = TheMainLoop();
  loop.stopwatchStart = -std::abs(loop.stopwatchStart);
}

void TurnBannerPage() {
  const Settings& settings = TheSettings();
  MainLoop& loop = TheMainLoop();
  int count = TheLoopHooks().bannerCount();
  if (!settings.bannerOn || count <= 0) return;
  Scr().ClrScr();
  int end = loop.bannerOffset + loop.bannerPageSize;
  if (end == count) {
    loop.bannerOffset += 1;
    SetUpPage();
  } else if (end > count) {
    loop.bannerOffset = 0;
  } else {
    loop.bannerOffset = end;
    if (loop.bannerOffset + loop.bannerPageSize > count) {
      loop.bannerOffset = count - loop.bannerPageSize;
    }
  }
}

bool RunPass() {
  MainLoop& loop = TheMainLoop();
  if (loop.ended) return false;
  Receiver& rx = TheReceiver();
  const Settings& settings = TheSettings();

  ReceiveReport();
  loop.now = host::SecondsOfYear();
  rx.silenceStart = loop.now;
  UpdateBusyCounter();
  if (settings.debugMode) WriteDebugLine(loop);
  uint8_t busy = TheLoopDisplay().busyCounter;
  if (OnlyReceiving(busy)) {
    if (!host::TerminationRequested()) return true;
    ExitSequence();
    return false;
  }

  StoreDerivedTags(loop);
  if (ActiveProfile() != LockedProfile()) {
    SetUpPage();
    loop.now = host::SecondsOfYear();  // the marking and questions may have taken a while
  }
  ShowRowsLostMark();
  if (CurrentKindRow().topRows) Scr().GotoXY(1, 1); else Scr().GotoXY(2, 2);
  if (ValuesOfAnotherTable(rx)) {
    loop.logLineDue = false;
  } else {
    StartLogRow(loop);
    DrawValues(loop);
    if (loop.logLineDue) TheLoopHooks().writeLogValues();
  }
  rx.fill = 0;
  StoreKmh();
  Scr().GotoXY(80, 25);
  // The report's values go out now, not at the next wait for input.
  host::Present();

  loop.key = 0;
  if (busy == 0) {
    loop.key = PollEvents(loop);
    if (loop.key == 'S' || loop.key == 's') TheSettings().noSound = true;
  }
  if (settings.testMode && loop.key == 0) SuperviseTest(loop);
  HandleKey(loop);
  if (loop.key == ' ') {
    TurnBannerPage();
    loop.key = 0;
  }
  if (EndRequested(loop)) {
    ExitSequence();
    return false;
  }
  return true;
}

int RunMainLoop() {
  while (RunPass()) {
  }
  return TheMainLoop().exitCode;
}

void ExitSequence() {
  MainLoop& loop = TheMainLoop();
  if (loop.ended) return;
  loop.ended = true;
  if (DeviceIsOn()) {
    TheReceiver().silenceStart = loop.now;
    DeviceOffEvent(loop.now);
    PublishReceiverEvent({.kind = ReceiverEventKind::DeviceOff, .since = loop.now});
  }
  tk::CloseWindow(1);
  tk::DeleteWindow(1);
  tk::SelectWindow(0);
  tk::FreeZones(loop.zones);
  Source().Close();
  const Settings& settings = TheSettings();
  if (settings.logOn) TheLoopHooks().closeDataLog();
  if (settings.protocolFile) CloseProtocolFile();
  bool testEnded = settings.testMode && (loop.key == 'N' || loop.key == 'n');
  loop.exitCode = testEnded ? kTestEndExitCode : 0;
  tk::HideCursor(false);
}

}  // namespace mon
