#include "monitor/app/headless.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "monitor/app/exit_codes.h"
#include "monitor/app/log_reopen.h"
#include "monitor/app/headless_feed.h"
#include "monitor/app/loop_hooks.h"
#include "monitor/app/main_loop.h"
#include "monitor/app/output_queue.h"
#include "monitor/app/program_options.h"
#include "monitor/app/startup.h"
#include "monitor/app/test_mode.h"
#include "monitor/core/counting_source.h"
#include "monitor/core/device_events.h"
#include "monitor/core/loop_state.h"
#include "monitor/core/profiles.h"
#include "monitor/core/protocol_file.h"
#include "monitor/core/receiver.h"
#include "monitor/core/report_json.h"
#include "monitor/core/settings.h"
#include "monitor/core/tag_table.h"
#include "monitor/screens/charger_page.h"
#include "monitor/screens/data_log.h"
#include "monitor/screens/onoff_log.h"
#include "monitor/screens/tag_file.h"
#include "monitor/serial/async.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/dos_entries.h"
#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "platform/exit_hooks.h"
#include "platform/program_info.h"
#include "platform/serial_line.h"
#include "platform/service_notify.h"
#include "platform/terminal.h"
#include "platform/wait.h"
#include "toolkit/string_helpers.h"

namespace mon {

namespace {

HeadlessState gHeadless;

void Event(const std::string& cp437) {
  const std::string time = host::IsoLocalTime();
  const std::string line = time + " " + host::Cp437ToUtf8(cp437) + "\n";
  std::fputs(line.c_str(), stderr);
  FeedHeadlessEvent(time, cp437);
}

std::string PortText(int port, const std::string& device) {
  return "COM" + std::to_string(port) + " (" + host::Utf8ToCp437(device) + ")";
}

bool ReportDecoded() { return !TheReceiver().invalid; }

void NotePort(HeadlessState& h) {
  AsyncDriver& driver = TheAsyncDriver();
  if (driver.open && (!h.portOpen || driver.port != h.port)) {
    Event((h.port == 0 ? "port opened: " : "port switched: ") + PortText(driver.port, driver.device));
    h.connected = true;
    h.reconnects = driver.line.reconnects;
  } else if (!driver.open && h.portOpen && !TheMainLoop().ended) {
    const int port = TheSettings().comPort;
    Event("port switch failed: " + PortText(port, host::ComDevicePath(port)) + ": " + Async_LastError());
  }
  h.portOpen = driver.open;
  if (driver.open) {
    h.port = driver.port;
    h.device = driver.device;
  }
}

void NoteLine(HeadlessState& h) {
  AsyncDriver& driver = TheAsyncDriver();
  if (!driver.open) return;
  const bool connected = driver.line.connected;
  const int reconnects = driver.line.reconnects;
  if (connected != h.connected) {
    Event((connected ? "device back: " : "device gone: ") + host::Utf8ToCp437(h.device));
  } else if (reconnects != h.reconnects) {
    Event("device gone and back: " + host::Utf8ToCp437(h.device));
  }
  h.connected = connected;
  h.reconnects = reconnects;
  const int finds = driver.line.otherDeviceFinds;
  if (finds != h.otherDeviceFinds) Event(Async_LineNoticeText());
  h.otherDeviceFinds = finds;
  const int losses = driver.line.ownerLosses;
  if (losses != h.ownerLosses) Event(Async_OwnerLossText());
  h.ownerLosses = losses;
}

void NoteDevice(HeadlessState& h) {
  const bool on = DeviceIsOn();
  if (on != h.deviceOn) Event(on ? "device on" : "device off");
  h.deviceOn = on;
}

void NoteReopen() {
  if (ReopenLogsIfAsked(Event)) Event("log files reopened");
}

// Cheap enough for every call of the receiver's abort test.
void NoteAbortTest() {
  NoteReopen();
  // Each wait of the loop ends in time for the next kick, so silence is no hang.
  host::ServiceWatchdogKick();
}

// The port, the line and the device as the driver has them now, told as they changed.
void NoteLinkState() {
  HeadlessState& h = gHeadless;
  NotePort(h);
  NoteLine(h);
  NoteDevice(h);
}

// Told at once, not only after the pass: a wait may last until the next timeout.
void NoteReceiverEvent(const ReceiverEvent& event) {
  switch (event.kind) {
    case ReceiverEventKind::PortSwitched:
    case ReceiverEventKind::PortFailed:
    case ReceiverEventKind::DeviceOn:
    case ReceiverEventKind::DeviceOff:
    case ReceiverEventKind::LineChanged:
    case ReceiverEventKind::LineNotice: NoteLinkState(); break;
    default: break;
  }
}

void NoteLinkEvents() {
  NoteAbortTest();
  NoteLinkState();
}

void NoteWriteError(int& told, const host::DosFile& file, const std::string& name) {
  const int error = file.LastError();
  if (error != 0 && error != told)
    Event("write error: " + name + ": " + std::to_string(error) + " " + host::DosErrorText(error));
  told = error;
}

// Room for about a minute of reports: a reader that stalls longer loses lines, never the
// line's reception or the logs.
constexpr size_t kJsonQueueBytes = 256 * 1024;

OutputQueue& JsonQueue() {
  static OutputQueue queue(kJsonQueueBytes);
  return queue;
}

// A full disk loses a row per report: told at once, then at most once a minute, and at
// the end.
constexpr int64_t kLossLineMillis = 60000;

void NoteRowsLost(LossNote& note, int64_t lost, const std::string& what, bool ending) {
  if (lost <= note.told) return;
  const int64_t now = host::MonotonicMillis();
  if (note.told != 0 && !ending && now - note.toldAt < kLossLineMillis) return;
  Event(what + " lost: " + std::to_string(lost - note.told) + ", " + std::to_string(lost) +
        " in all");
  note.told = lost;
  note.toldAt = now;
}

void NoteLosses(bool ending) {
  HeadlessState& h = gHeadless;
  NoteRowsLost(h.logRowsLost, LogRowsLost(), "data-log rows", ending);
  NoteRowsLost(h.protocolLinesLost, TheProtocolFile().rowsLost, "protocol-file lines", ending);
  NoteRowsLost(h.jsonLinesLost, JsonQueue().dropped(), "JSON lines", ending);
}

void NoteProfile(HeadlessState& h) {
  if (!ReportDecoded()) return;
  const int profile = ActiveProfile();
  if (!h.reportSeen) {
    Event("first report, profile " + ProfileName(profile));
  } else if (profile != h.profile) {
    Event("profile changed: " + ProfileName(profile));
  }
  h.reportSeen = true;
  h.profile = profile;
}

// One decimal, as the page shows temperatures; frequencies as whole numbers.
std::string Number(double value, int decimals = 1) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

void NoteTestMode(HeadlessState& h) {
  if (!TheSettings().testMode) return;
  const MainLoop& loop = TheMainLoop();
  const double tEnd = GetTagValue("T_END");
  const bool derating = loop.alarmStart != 0;
  if (derating && !h.derating)
    Event("alarm: derating, T_END " + Number(tEnd) + " C, F_OUT average " +
          Number(loop.fOutAverage, 0) + " more than 5 % below " + Number(loop.fOutReference, 0));
  const bool siren = !derating && tEnd > kSirenTemperature;
  if (siren && !h.siren) Event("alarm: siren, T_END " + Number(tEnd) + " C");
  h.derating = derating;
  h.siren = siren;
  if (loop.ended && loop.exitCode == kTestEndExitCode)
    Event("temperature test ended: derating for more than 30 s");
}

// A reader gone ends the run as a filter ends (head -3); another error only the output.
void NoteJsonState(OutputQueue::State state) {
  if (!gHeadless.json || state == OutputQueue::State::Open) return;
  gHeadless.json = false;
  if (state == OutputQueue::State::Gone) {
    Event("standard output closed: ending the run");
    host::RequestTermination();
    return;
  }
  Event("write error: standard output: " + std::string(std::strerror(JsonQueue().lastError())) +
        "; no more JSON lines");
}

void StartJsonOutput() {
  if (!gHeadless.json) return;
  JsonQueue().Open(STDOUT_FILENO);
  host::SetOutputWatch({STDOUT_FILENO, [] { return JsonQueue().Pending(); },
                        [] { NoteJsonState(JsonQueue().Flush()); }});
}

void EndJsonOutput() {
  host::SetOutputWatch({});
  // A reader that is slow but there gets the last lines.
  constexpr int kDrainMillis = 2000;
  NoteJsonState(JsonQueue().Drain(kDrainMillis));
  JsonQueue().Close();
}

// --json-every: seconds, or the data log's interval (0 there: a row per report).
int64_t JsonIntervalMillis() {
  const int every = gHeadless.jsonEvery == kJsonEveryLogInterval ? TheSettings().logSeconds : gHeadless.jsonEvery;
  return int64_t{every} * 1000;
}

// The line's quality goes to stderr every hour and as a JSON status line every minute.
constexpr int64_t kLineNoteMillis = 3600 * 1000;
constexpr int64_t kStatusLineMillis = 60 * 1000;

CountingByteSource& CountedLine() {
  static CountingByteSource source(TheSerialDriverSource());
  return source;
}

void CountLineQuality() {
  HeadlessState& h = gHeadless;
  const Receiver& rx = TheReceiver();
  h.line.Invalid(static_cast<uint16_t>(rx.resyncs - h.resyncsSeen));
  h.resyncsSeen = rx.resyncs;
  if (ReportDecoded() && rx.decodedProfile != 0)
    h.line.Valid(CountedLine().taken(), ReportSpan(Profile(rx.decodedProfile)));
}

void PushStatusLine() {
  JsonQueue().Push(StatusJsonLine(JsonTimeNow(), gHeadless.line.counts(), JsonQueue().dropped()) + "\n");
  NoteJsonState(JsonQueue().Flush());
}

void NoteLineQuality(bool ending) {
  HeadlessState& h = gHeadless;
  const int64_t now = host::MonotonicMillis();
  if (h.lineNoteGate.Pass(now, kLineNoteMillis) || ending)
    Event("line quality: " + LineQualityText(h.line.counts()) + " since start");
  if (h.json && (h.statusGate.Pass(now, kStatusLineMillis) || ending)) PushStatusLine();
}

// The first hour and minute count from the start.
void StartLineQuality() {
  HeadlessState& h = gHeadless;
  h.resyncsSeen = TheReceiver().resyncs;
  const int64_t now = host::MonotonicMillis();
  h.lineNoteGate.Pass(now, kLineNoteMillis);
  h.statusGate.Pass(now, kStatusLineMillis);
}

void FeedReport() {
  if (ReportDecoded() && TheReceiver().decodedProfile != 0)
    FeedHeadlessReport(HeadlessJsonReport(JsonTimeNow()));
}

void WriteJson() {
  if (!gHeadless.json || !ReportDecoded() || TheReceiver().decodedProfile == 0) return;
  if (!gHeadless.jsonGate.Pass(host::MonotonicMillis(), JsonIntervalMillis())) return;
  JsonQueue().Push(HeadlessJsonLine(JsonTimeNow()) + "\n");
  NoteJsonState(JsonQueue().Flush());
}

void OpenHeadlessDataLog() {
  const Settings& s = TheSettings();
  if (!s.logOn) return;
  DataLog& log = TheDataLog();
  log.file.Close();
  log.row.clear();
  // Appended to, the file's header stands there already: the same columns add no other.
  log.header = gHeadless.appendHeader;
  log.createError = gHeadless.appendHeader.empty() ? log.file.CreateForAppend(s.logFileName)
                                                   : log.file.OpenAppend(s.logFileName);
}

void InstallHeadlessHooks() {
  LoopHooks& hooks = TheLoopHooks();
  hooks.openDataLog = OpenHeadlessDataLog;
  hooks.preparePage = [] {
    MarkHeadlessTags();
    DrawChargerFrame(kVersionText);
  };
  hooks.writeLogHeader = [] {
    if (ReportDecoded()) WriteLogHeader();
  };
  // A pass cut short by the end of the run brings no new values.
  hooks.writeLogTime = [] {
    if (ReportDecoded()) WriteLogTime();
  };
  hooks.writeLogValues = [] {
    if (ReportDecoded()) WriteLogValues();
  };
  TheOnOffLog().nameSource = [] { return gHeadless.user; };
  TheReceiver().links.source = &CountedLine();
  TheReceiver().links.abortPending = [] {
    NoteAbortTest();
    return host::TerminationRequested();
  };
  SubscribeToReceiver(NoteReceiverEvent);
}

bool PrepareHeadless(int& exitCode) {
  const std::string refusal = HeadlessRefusal();
  if (!refusal.empty()) {
    std::fprintf(stderr, "monitor: %s\n", host::Cp437ToUtf8(refusal).c_str());
    exitCode = host::kUsageExitCode;
    return false;
  }
  for (int p = 1; p <= ProfileCount(); ++p) {
    const int16_t active = ActiveProfile();
    ActiveProfile() = static_cast<int16_t>(p);
    MarkHeadlessTags();
    ActiveProfile() = active;
  }
  InstallHeadlessHooks();
  return true;
}

void ReportOpenFailure() {
  const int port = TheSettings().comPort;
  std::string line = "**ERROR: Async_Open failed: " + PortText(port, host::ComDevicePath(port));
  const std::string reason = Async_LastError();
  if (!reason.empty()) line += ": " + reason;
  Event(line);
}

// The protocol file is not checked as the data log is; one line says that it is missing.
void NoteProtocolFileCreate() {
  const int error = TheProtocolFile().createError;
  if (TheSettings().protocolFile && error != 0)
    Event("write error: " + std::string(kProtocolFileName) + ": " + std::to_string(error) + " " +
          host::DosErrorText(error));
}

}  // namespace

HeadlessState& TheHeadless() { return gHeadless; }
void ResetHeadlessState() { gHeadless = HeadlessState{}; }

std::string ProfileName(int profile) {
  if (profile >= 1 && profile <= ProfileCount() && !Profile(profile).name.empty())
    return Profile(profile).name;
  return "profile " + std::to_string(profile);
}

void MarkHeadlessTags() {
  const Settings& s = TheSettings();
  if (!s.tagFileName.empty()) {
    ReadTagFile(s.tagFileName, s.bannerOn);
    return;
  }
  LinkProfile& profile = ActiveLinkProfile();
  for (int i = 1; i <= profile.tagCount && i < LastSlot(profile); ++i) {
    TagRecord& slot = profile.table[static_cast<size_t>(i)];
    if (!slot.name.empty()) slot.marked = 1;
  }
}

std::vector<std::string> HeadlessLogHeaders() {
  std::vector<std::string> headers;
  const int16_t active = ActiveProfile();
  for (int p = 1; p <= ProfileCount(); ++p) {
    ActiveProfile() = static_cast<int16_t>(p);
    MarkHeadlessTags();
    headers.push_back(LogHeaderText());
  }
  ActiveProfile() = active;
  return headers;
}

bool LastLogHeader(const std::string& dosPath, std::string& header) {
  header.clear();
  host::DosFile file;
  if (file.OpenRead(dosPath) != host::dos_error::kOk) return false;
  // Rows are far shorter than this; a header of many tags is not.
  constexpr size_t kLongestLine = 4096;
  std::string line;
  while (file.ReadLine(line, kLongestLine))
    if (line.starts_with("ZEIT")) header = line;
  const bool read = file.LastError() == 0;
  file.Close();
  return read;
}

std::string HeadlessRefusal() {
  const Settings& s = TheSettings();
  if (s.helpRequested) return "--headless shows no parameter help (?, /?, HELP); see monitor --help";
  if (!s.tagFileGiven.empty()) {
    host::DosFile file;
    if (file.OpenRead(s.tagFileGiven) != host::dos_error::kOk)
      return "the tag file " + s.tagFileGiven + " cannot be read";
  }
  if (!s.logOn || s.overwriteLog || !tk::PathExists(s.logFileName)) return "";
  // Only an empty file is made anew without OVERWRITE: nothing of it can be lost. A device
  // (a log linked to /dev/null) is empty too, and is not read.
  int64_t size = 0;
  if (host::GetFileSize(s.logFileName, size) == host::dos_error::kOk && size == 0) return "";
  std::string header;
  if (!LastLogHeader(s.logFileName, header)) return "the log file " + s.logFileName + " cannot be read";
  if (header.empty()) return "the log file " + s.logFileName + " has no header line; OVERWRITE replaces it";
  const std::vector<std::string> headers = HeadlessLogHeaders();
  if (std::find(headers.begin(), headers.end(), header) == headers.end())
    return "the log file " + s.logFileName + " has another header (" + header +
           "); OVERWRITE replaces it, or give another LOG name";
  gHeadless.appendHeader = header;
  return "";
}

void NoteFeedEvent(const std::string& cp437) { Event(cp437); }

JsonReport HeadlessJsonReport(const std::string& time) {
  const HeadlessState& h = gHeadless;
  JsonReport report;
  report.head = {{"time", JsonString(time)},
                 {"port", JsonString("COM" + std::to_string(h.port))},
                 {"device", JsonString(host::Utf8ToCp437(h.device))},
                 {"profile", JsonString(ProfileName(TheReceiver().decodedProfile))}};
  // The table that holds the report: when its profile key chose a table of another shape,
  // the report stands only in the one it was read with.
  AddMarkedValues(report, Profile(TheReceiver().decodedProfile));
  return report;
}

std::string HeadlessJsonLine(const std::string& time) { return ReportJsonLine(HeadlessJsonReport(time)); }

void NoteHeadlessEvents() {
  HeadlessState& h = gHeadless;
  NoteLinkEvents();
  NoteProfile(h);
  NoteWriteError(h.logError, TheDataLog().file, TheSettings().logFileName);
  NoteWriteError(h.protocolError, TheProtocolFile().file, kProtocolFileName);
  NoteLosses(false);
  NoteTestMode(h);
}

int RunHeadless(const ProgramOptions& options, int argc, const char* const* argv) {
  ResetHeadlessState();
  gHeadless.json = options.json;
  gHeadless.jsonEvery = options.jsonEvery;
  gHeadless.user = host::Utf8ToCp437(options.user);
  host::IgnoreBrokenPipe();
  host::TerminalStart({.forceHeadless = true});
  int exitCode = 0;
  if (!StartHeadlessFeed(options, exitCode)) return exitCode;
  if (!StartMonitor(argc, argv, exitCode, PrepareHeadless)) {
    NoteProtocolFileCreate();
    // Without a screen a port that cannot be opened is no orderly end: a service manager
    // tells it from a stop by its code.
    if (exitCode == 0) {
      ReportOpenFailure();
      exitCode = kPortExitCode;
    }
    return StopHeadlessFeed(exitCode);
  }
  NoteProtocolFileCreate();
  // A service manager that waits for it starts what needs the charger's data now.
  host::ServiceNotify("READY=1");
  if (const int64_t kick = host::WatchdogKickMillis())
    TheReceiver().links.longestWaitMs = static_cast<int>(std::min<int64_t>(kick, host::kWaitForever));
  StartJsonOutput();
  StartLineQuality();
  NoteHeadlessEvents();
  bool running = true;
  while (running) {
    running = RunPass();
    CountLineQuality();
    NoteHeadlessEvents();
    WriteJson();
    NoteLineQuality(false);
    FeedReport();
  }
  NoteLineQuality(true);
  EndJsonOutput();
  host::ServiceNotify("STOPPING=1");
  NoteLosses(true);
  const int code = StopHeadlessFeed(TheMainLoop().exitCode);
  Event("end, exit code " + std::to_string(code));
  return code;
}

}  // namespace mon
