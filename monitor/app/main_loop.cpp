#include "monitor/app/main_loop.h"
#include "monitor/app/monitor_session.h"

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

// Entries on one banner page: all of them, at most five.
int BannerPageSize(int entries) { return entries < kBannerPageMax ? entries : kBannerPageMax; }

// The page from the offset is a whole one.
bool BannerPageFits(const Settings& settings, int offset, int pageSize, int entries) {
  return settings.bannerOn && entries > 0 && offset + pageSize <= entries;
}

// The rows of the title and the debug line.
int TitleRow(const TagTableState& tags) { return CurrentKindRow(tags).topRows ? 1 : 2; }
int DebugRow(const TagTableState& tags) { return CurrentKindRow(tags).topRows ? 2 : 25; }

// With a backlog every other pass does only the reception, so the ring drains.
void UpdateBusyCounter(ScreenSession& session) {
  LoopDisplayState& display = session.loopDisplay;
  if (!session.settings.timeMode && ReceiverSource(session).Count() > kBusyThreshold) {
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
void WriteTimeModeBar(ScreenSession& session, MainLoop& loop) {
  Receiver& rx = session.receiver;
  int32_t t = host::MillisOfDay();
  loop.loopPeriod = (t - rx.timeoutBase + 2 * loop.loopPeriod) / 3;
  rx.timeoutBase = t;
  loop.freeRingLevel = ((4096 - ReceiverSource(session).Count()) / 10 + loop.freeRingLevel) / 2;
  if (loop.freeRingLevel < loop.loopPeriod) {
    loop.spareLevel =
        ((loop.loopPeriod - loop.freeRingLevel) * 64 / loop.loopPeriod + loop.spareLevel) / 2;
  }
  Scr().Write(BarText([](int i, int limit) { return i > limit; }, loop.spareLevel));
  host::Delay(loop.freeRingLevel);
}

void WriteDebugLine(ScreenSession& session, MainLoop& loop) {
  Scr().GotoXY(1, DebugRow(session.tags));
  Scr().Write("|");
  if (session.settings.timeMode) {
    WriteTimeModeBar(session, loop);
  } else {
    const int waiting = ReceiverSource(session).Count();
    Scr().Write(BarText([](int i, int limit) { return i < limit; }, waiting / 64));
  }
  uint8_t busy = session.loopDisplay.busyCounter;
  Scr().WriteChar(busy != 0 ? static_cast<uint8_t>('0' + busy) : '|');
}

void StoreDerivedTags(ScreenSession& session, MainLoop& loop) {
  // A generic device's slots hold what it sends, whatever their names.
  if (!CurrentKindRow(session.tags).derivedTags) return;
  SetTagValue(session.tags, "KMHMIT",
              CurrentKindRow(session.tags).tripAverage
                  ? KmhMitValue(loop.now, loop.stopwatchStart, GetTagValue(session.tags, "KMZ"),
                                loop.stopwatchDistance)
                  : 0.0);
  SetTagValue(session.tags, "ZEIT", ZeitValue(loop.now, loop.stopwatchStart));
}

bool LogRowDue(const MainLoop& loop, const Settings& settings) {
  // The seconds of the year start again at New Year and step back when summer time ends:
  // a clock that went back makes a row due too, or none would come for up to a year.
  return loop.lastLogTime + settings.logSeconds <= loop.now || loop.now < loop.lastLogTime;
}

// Rows of the data log or lines of the protocol file that a full disk did not take: one
// mark at the right end of the title row, which the page leaves blank.
void ShowRowsLostMark(ScreenSession& session) {
  if (LogRowsLost(session.dataLog) + session.protocol.rowsLost == 0) return;
  Scr().GotoXY(kRowsLostColumn, TitleRow(session.tags));
  Scr().Write("!");
}

// The report was decoded into one table and its profile key chose another, whose page
// and log columns are set up now but whose table is still empty: its values come with
// the next report, and only then are they drawn and logged.
bool ValuesOfAnotherTable(const TagTableState& tags, const Receiver& rx) {
  return rx.decodedProfile != 0 && rx.decodedProfile != tags.activeProfile;
}

void StartLogRow(MonitorSession& session, MainLoop& loop) {
  const Settings& settings = session.settings;
  if (settings.logOn && LogRowDue(loop, settings)) {
    loop.lastLogTime = loop.now;
    loop.logLineDue = true;
    session.hooks.writeLogTime(session);
    Scr().Write("*");
  } else {
    loop.logLineDue = false;
    Scr().Write(" ");
  }
}

void DrawValues(MonitorSession& session, MainLoop& loop) {
  const Settings& settings = session.settings;
  LoopHooks& hooks = session.hooks;
  int count = hooks.bannerCount(session);
  if (settings.bannerOn) loop.bannerPageSize = BannerPageSize(count);
  loop.bannerShown = BannerPageFits(settings, loop.bannerOffset, loop.bannerPageSize, count);
  if (loop.bannerShown) {
    hooks.drawBannerPage(session, loop.bannerOffset, loop.bannerPageSize);
    return;
  }
  const LinkProfile& profile = ActiveLinkProfile(session.tags);
  for (int i = 1; i <= profile.tagCount && i < LastSlot(profile); ++i) {
    if (profile.table[i].order > 0) ShowTag(session, profile.table[i]);
  }
}

void StoreKmh(ScreenSession& session) {
  if (CurrentKindRow(session.tags).driving) {
    const double turns = GetTagValue(session.tags, "UPM_FEIN");
    SetTagValue(session.tags, "KMH", turns / session.settings.kmConstant * 60);
  }
}

struct KeyLabel {
  int x, y;
  const char* text;
};
struct KeyLabels {
  KeyLabel f1, f10;
};

bool LabelsOf(MonitorSession& session, const MainLoop& loop, KeyLabels& labels) {
  bool english = session.settings.english;
  if (loop.bannerShown) {
    if (session.hooks.bannerWide(session)) return false;
    labels = english ? KeyLabels{{2, 20, "Help <~F1~>"}, {2, 21, "Exit <~F10~>"}}
                     : KeyLabels{{2, 20, "Hilfe <~F1~>"}, {2, 21, "Ende <~F10~>"}};
    return true;
  }
  const DeviceKindRow& kind = CurrentKindRow(session.tags);
  if (kind.f1.text == nullptr || kind.f10.text == nullptr) return false;
  labels = {{kind.f1.x, kind.f1.y, kind.f1.text}, {kind.f10.x, kind.f10.y, kind.f10.text}};
  return true;
}

// The key labels as zones and one poll without waiting.
uint16_t PollEvents(MonitorSession& session, MainLoop& loop) {
  KeyLabels labels;
  if (LabelsOf(session, loop, labels)) {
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

void HandleKey(MonitorSession& session, MainLoop& loop) {
  if (!CurrentKindRow(session.tags).distanceKeys && DistanceKey(loop.key)) return;
  switch (loop.key) {
    case keys::kF1: ShowDeviceHelp(session); break;
    case keys::kF2: ShowTripOrRestartIt(session); break;
    case keys::kF3: ShowTotalDistance(session); break;
    case keys::kF4: ShowStopwatchOrRestartIt(session); break;
    case keys::kF5: ShowTimeOfDay(session); break;
    default: return;
  }
  loop.key = 0;
}

bool EndRequested(const Settings& settings, const MainLoop& loop) {
  if (loop.key == keys::kF10 || host::TerminationRequested()) return true;
  return settings.testMode && (loop.key == 'N' || loop.key == 'n');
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

void SetUpPage(MonitorSession& session) {
  const Settings& settings = session.settings;
  LoopHooks& hooks = session.hooks;
  hooks.preparePage(session);
  if (settings.logOn) hooks.writeLogHeader(session);
  // Clear when the banner page will stand over the frame; counting a full page of five
  // here would leave the frame under a banner of fewer than five entries.
  MainLoop& loop = session.loop;
  int count = hooks.bannerCount(session);
  if (BannerPageFits(settings, loop.bannerOffset, BannerPageSize(count), count)) Scr().ClrScr();
}

void ShowDeviceHelp(MonitorSession& session) {
  SetHelpContext(session.help, "");
  const DeviceKindRow& kind = CurrentKindRow(session.tags);
  if (kind.statusContext != nullptr) {
    SetHelpContext(session.help, kind.statusContext);
    AddHelpKeyword(session.help, "ERR:" + RoundedText(GetTagValue(session.tags, "ERRBITS")));
    // A charger that sends a PENER value is a MORV.
    if (kind.profileKey && GetTagValue(session.tags, "PENER") != 0)
      AddHelpKeyword(session.help, "MORV");
    ShowStatusHelp(session);
  } else if (kind.helpTopic != nullptr) {
    tk::ShowHelp(kind.helpTopic);
  }
}

void ShowTripOrRestartIt(MonitorSession& session) {
  double& base = session.loopDisplay.dayDistanceBase;
  base = base >= 0 ? GetTagValue(session.tags, "KMZ") : -base;
}

void ShowTotalDistance(MonitorSession& session) {
  double& base = session.loopDisplay.dayDistanceBase;
  base = -std::fabs(base);
}

void ShowStopwatchOrRestartIt(MonitorSession& session) {
  MainLoop& loop = session.loop;
  if (loop.stopwatchStart >= 0) {
    loop.stopwatchStart = host::SecondsOfYear();
    loop.stopwatchDistance = GetTagValue(session.tags, "KMZ");
  } else {
    loop.stopwatchStart = -loop.stopwatchStart;
  }
}

void ShowTimeOfDay(MonitorSession& session) {
  MainLoop& loop = session.loop;
  loop.stopwatchStart = -std::abs(loop.stopwatchStart);
}

void TurnBannerPage(MonitorSession& session) {
  const Settings& settings = session.settings;
  MainLoop& loop = session.loop;
  int count = session.hooks.bannerCount(session);
  if (!settings.bannerOn || count <= 0) return;
  Scr().ClrScr();
  int end = loop.bannerOffset + loop.bannerPageSize;
  if (end == count) {
    loop.bannerOffset += 1;
    SetUpPage(session);
  } else if (end > count) {
    loop.bannerOffset = 0;
  } else {
    loop.bannerOffset = end;
    if (loop.bannerOffset + loop.bannerPageSize > count) {
      loop.bannerOffset = count - loop.bannerPageSize;
    }
  }
}

bool RunPass(MonitorSession& session) {
  MainLoop& loop = session.loop;
  if (loop.ended) return false;
  Receiver& rx = session.receiver;
  const Settings& settings = session.settings;

  ReceiveReport(session);
  loop.now = host::SecondsOfYear();
  rx.silenceStart = loop.now;
  UpdateBusyCounter(session);
  if (settings.debugMode) WriteDebugLine(session, loop);
  uint8_t busy = session.loopDisplay.busyCounter;
  if (OnlyReceiving(busy)) {
    if (!host::TerminationRequested()) return true;
    ExitSequence(session, session.hooks);
    return false;
  }

  StoreDerivedTags(session, loop);
  if (session.tags.activeProfile != session.tags.lockedProfile) {
    SetUpPage(session);
    loop.now = host::SecondsOfYear();  // the marking and questions may have taken a while
  }
  ShowRowsLostMark(session);
  if (CurrentKindRow(session.tags).topRows)
    Scr().GotoXY(1, 1);
  else
    Scr().GotoXY(2, 2);
  if (ValuesOfAnotherTable(session.tags, rx)) {
    loop.logLineDue = false;
  } else {
    StartLogRow(session, loop);
    DrawValues(session, loop);
    if (loop.logLineDue) session.hooks.writeLogValues(session);
  }
  rx.fill = 0;
  StoreKmh(session);
  Scr().GotoXY(80, 25);
  // The report's values go out now, not at the next wait for input.
  host::Present();

  loop.key = 0;
  if (busy == 0) {
    loop.key = PollEvents(session, loop);
    if (loop.key == 'S' || loop.key == 's') session.settings.noSound = true;
  }
  if (settings.testMode && loop.key == 0) SuperviseTest(session);
  HandleKey(session, loop);
  if (loop.key == ' ') {
    TurnBannerPage(session);
    loop.key = 0;
  }
  if (EndRequested(session.settings, loop)) {
    ExitSequence(session, session.hooks);
    return false;
  }
  return true;
}

int RunMainLoop(MonitorSession& session) {
  while (RunPass(session)) {
  }
  return session.loop.exitCode;
}

void ExitSequence(ScreenSession& session, const LoopHooks& hooks) {
  MainLoop& loop = session.loop;
  if (loop.ended) return;
  loop.ended = true;
  if (session.deviceEvents.deviceOn) {
    session.receiver.silenceStart = loop.now;
    DeviceOffEvent(session.deviceEvents, loop.now);
    PublishReceiverEvent(session.receiver,
                         {.kind = ReceiverEventKind::DeviceOff, .since = loop.now});
  }
  tk::CloseWindow(1);
  tk::DeleteWindow(1);
  tk::SelectWindow(0);
  tk::FreeZones(loop.zones);
  ReceiverSource(session).Close();
  const Settings& settings = session.settings;
  if (settings.logOn) hooks.closeDataLog(session);
  if (settings.protocolFile) CloseProtocolFile(session.protocol);
  bool testEnded = settings.testMode && (loop.key == 'N' || loop.key == 'n');
  loop.exitCode = testEnded ? kTestEndExitCode : 0;
  tk::HideCursor(false);
}

}  // namespace mon
