#include "monitor/screens/onoff_log.h"

#include "monitor/screens/screen_session.h"

#include <chrono>
#include <cstdio>
#include <string_view>

#include "monitor/core/device_events.h"
#include "monitor/core/loop_state.h"
#include "monitor/core/settings.h"
#include "monitor/core/tag_table.h"
#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "platform/exit_hooks.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "platform/wait.h"
#include "toolkit/input_events.h"
#include "toolkit/string_helpers.h"
#include "toolkit/window_manager.h"

namespace mon {

namespace {

constexpr char kSeparator = ';';
constexpr const char* kLineEnd = "\r\n";
constexpr char kBell = 7;
constexpr int32_t kSecondsPerDay = 86400;
constexpr int32_t kSecondsPerYear = 365 * kSecondsPerDay;  // the clock has no leap days

constexpr std::string_view kLoggedTags[] = {"U_BATT", "AHZ",   "T_BATT", "T_K\x9AHL", "KMZ",
                                            "LADU4",  "GENER", "RECUP",  "TLADU",     "TENER"};

constexpr int kNameWindow = 2;
constexpr const char* kNameTitle = "Geben Sie Ihren Namen ein";

[[noreturn]] void OpenFailed(int code, bool english) {
  const std::string reason = host::DosErrorText(code);
  const std::string line = english ? std::string(kOnOffLogName) + " cannot be opened: " + reason
                                   : std::string(kOnOffLogName) +
                                         " kann nicht ge\x94"
                                         "ffnet werden: " +
                                         reason;
  host::Screen& scr = host::ActiveScreen();
  if (scr.WhereX() > 1) scr.WriteLn();
  scr.WriteLn(line);
  host::StderrMessage(line);
  host::ExitProgram(kOnOffOpenFailCode);
}

void Check(int code) {
  if (code != host::dos_error::kOk) host::IoErrorReport(code, kOnOffLogName);
}

// Opens the file for appending; a new one gets the header, without its line end. So does
// one that a rotation (logrotate's copytruncate) left empty.
host::DosFile OpenOnOffLog(bool& created, bool english) {
  host::DosFile file;
  if (int err = file.OpenAppend(kOnOffLogName)) OpenFailed(err, english);
  int64_t size = 0;
  Check(file.GetSize(size));
  created = size == 0;
  if (created) Check(file.Write(OnOffHeader()));
  return file;
}

// Appends one record; a write that fails (also at the close) ends the program. A file
// made anew during the run (the old one was moved away) gets its header line ended first,
// so that the header and the record do not share a line.
void AppendRecord(const std::string& text, bool english) {
  bool created = false;
  host::DosFile file = OpenOnOffLog(created, english);
  if (created) Check(file.Write(kLineEnd));
  Check(file.Write(text));
  Check(file.Close());
}

std::string Record(const TagTableState& tags, std::string_view first, const host::DateTime& stamp) {
  std::string text(first);
  text += kSeparator;
  text += OnOffTimeStamp(stamp);
  text += kSeparator;
  text += OnOffValues(tags);
  return text;
}

// A stopwatch start of either sign moves later by the time the device was off; 0 (never
// started) stays, so that ZEIT keeps showing the time of day.
void MoveStopwatch(MainLoop& loop, int32_t offSeconds) {
  int32_t& start = loop.stopwatchStart;
  if (start > 0) {
    start += offSeconds;
  } else if (start < 0) {
    start -= offSeconds;
  }
}

// Characters a name takes: not the control characters, which would end or cut the line
// (CR, LF, Ctrl-Z) or act on the screen.
bool NameCharacter(uint16_t key) { return key >= 0x20 && key < 0x100; }

void HandleNameKey(std::string& name, uint16_t key) {
  if (key == keys::kBackspace) {
    if (!name.empty()) name.pop_back();
  } else if (key == keys::kEnter) {
    tk::PushKey(keys::kEsc);
  } else if (NameCharacter(key) && name.size() < kMaxUserName) {
    name += static_cast<char>(key);
  }
}

void OpenNameWindow() {
  const uint8_t attr = tk::MakeAttr(7, 0);
  tk::DefineWindow(kNameWindow, {.X1 = 20,
                                 .Y1 = 10,
                                 .X2 = 60,
                                 .Y2 = 12,
                                 .Colour = attr,
                                 .Frame = tk::kSingleFrame,
                                 .FrameAttr = attr,
                                 .Title = kNameTitle,
                                 .TitleAttr = attr,
                                 .TitleAlign = tk::kAlignCentre,
                                 .FooterAttr = attr,
                                 .FooterAlign = tk::kAlignCentre,
                                 .Flags = tk::ClearOnOpen | tk::SaveUnder | tk::Framed});
  tk::OpenWindow(kNameWindow);
  tk::SelectWindow(kNameWindow);
  host::ActiveScreen().WriteChar(kBell);
}

}  // namespace

std::string OnOffHeader() {
  std::string values;
  for (std::string_view tag : kLoggedTags) {
    values += tag;
    values += kSeparator;
  }
  return "Name;TOn;" + values + "Off;TOff;" + values;
}

std::string OnOffTimeStamp(const host::DateTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%02d %02d:%02d:%02d", t.day % 100, t.month % 100,
                t.year % 100, t.hour % 100, t.minute % 100, t.second % 100);
  return buf;
}

std::string OnOffValues(const TagTableState& tags) {
  std::string text;
  for (std::string_view tag : kLoggedTags) {
    if (int slot = FindTagSlot(tags, tag)) {
      const TagRecord& rec = ActiveLinkProfile(tags).table[static_cast<size_t>(slot)];
      text += tk::StripBlanks(tk::FormatPicture(rec.value, rec.picture));
    }
    text += kSeparator;
  }
  return text;
}

int32_t SecondsBetween(int32_t from, int32_t to) {
  int32_t seconds = to - from;
  return seconds < 0 ? seconds + kSecondsPerYear : seconds;
}

host::DateTime OffMomentDate(const host::DateTime& now, int32_t offSince) {
  const int32_t nowSeconds = host::SecondsOfYear(now);
  int32_t daysBack = nowSeconds / kSecondsPerDay - offSince / kSecondsPerDay;
  if (offSince > nowSeconds) daysBack += 365;
  using namespace std::chrono;
  const year_month_day today{year{now.year}, month{static_cast<unsigned>(now.month)},
                             day{static_cast<unsigned>(now.day)}};
  const sys_days date = sys_days{today} - days{daysBack};
  const year_month_day then{date};
  host::DateTime t;
  t.year = static_cast<int>(then.year());
  t.month = static_cast<int>(static_cast<unsigned>(then.month()));
  t.day = static_cast<int>(static_cast<unsigned>(then.day()));
  t.dayOfWeek = static_cast<int>(weekday{date}.c_encoding());
  const int32_t timeOfDay = offSince % kSecondsPerDay;
  t.hour = timeOfDay / 3600;
  t.minute = timeOfDay % 3600 / 60;
  t.second = timeOfDay % 60;
  return t;
}

void InitOnOffLog(const Settings& settings) {
  // The line end closes the header of a new file, the line of a run that ended without
  // its end record, or else makes an empty line.
  bool created = false;
  host::DosFile file = OpenOnOffLog(created, settings.english);
  Check(file.Write(kLineEnd));
  Check(file.Close());
}

void AskUserName(OnOffLog& log) {
  const int caller = tk::CurrentWindow();
  OpenNameWindow();
  host::Screen& scr = host::ActiveScreen();
  log.nameTime = host::Now();
  int64_t lastKey = host::MonotonicMillis();
  while (!tk::AbortPending()) {
    const uint16_t key = tk::NextKey();
    log.nameTime = host::Now();
    const int64_t now = host::MonotonicMillis();
    if (key == 0) {
      const int64_t waited = now - lastKey;
      if (waited > kNameTimeoutMs || host::TerminationRequested()) {
        tk::PushKey(keys::kEsc);
      } else {
        host::WaitForInput(static_cast<int>(kNameTimeoutMs - waited + 1));
      }
      continue;
    }
    lastKey = now;
    HandleNameKey(log.userName, key);
    scr.WriteLn();
    scr.Write(log.userName);
    if (log.onNameKey) log.onNameKey(key);
  }
  tk::NextKey();
  tk::CloseWindow(kNameWindow);
  tk::DeleteWindow(kNameWindow);
  tk::SelectWindow(caller);
}

void LogDeviceOn(ScreenSession& session) {
  OnOffLog& log = session.onOff;
  if (log.offMoment != 0) {
    MoveStopwatch(session.loop, SecondsBetween(log.offMoment, host::SecondsOfYear()));
    log.offMoment = 0;
  }
  if (session.settings.checkUser) {
    log.userName.clear();
    if (log.nameSource) {
      log.userName = log.nameSource().substr(0, kMaxUserName);
      log.nameTime = host::Now();
    } else {
      AskUserName(log);
    }
    // Date and time from one reading, so a question open at midnight gives no mixed stamp.
    AppendRecord(Record(session.tags, log.userName, log.nameTime), session.settings.english);
  }
  session.deviceEvents.deviceOn = true;
}

void LogDeviceOff(ScreenSession& session, int32_t offSince) {
  const host::DateTime moment = OffMomentDate(host::Now(), offSince);
  if (session.settings.checkUser) {
    AppendRecord(Record(session.tags, "Off", moment) + kLineEnd, session.settings.english);
    host::ActiveScreen().WriteChar(kBell);
  }
  session.deviceEvents.deviceOn = false;
  session.onOff.offMoment = offSince;
}

void InstallOnOffLog(ScreenSession& session) {
  SetDeviceEventHandlers(
      session.deviceEvents, [&session] { LogDeviceOn(session); },
      [&session](int32_t offSince) { LogDeviceOff(session, offSince); });
  if (session.settings.checkUser) InitOnOffLog(session.settings);
}

}  // namespace mon
