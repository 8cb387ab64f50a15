/*
 * Runs the monitor without a screen: RunHeadless starts the feed and the monitor, repeats RunPass
 * until it reports the end, then flushes the outputs and settles the exit code. After each pass
 * the Note functions compare the session with what session.headless remembers and send a line
 * through Event when something differs. The receiver's abort test and its event subscription call
 * some of them inside a pass too, so they must cope with being called at any moment and more than
 * once for the same change. JSON lines take a separate way, through one process-wide queue to
 * standard output.
 */
#include "monitor/app/headless.h"
#include "monitor/app/monitor_session.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "monitor/app/exit_codes.h"
#include "monitor/app/headless_feed.h"
#include "monitor/app/log_reopen.h"
#include "monitor/app/loop_hooks.h"
#include "monitor/app/main_loop.h"
#include "monitor/app/output_queue.h"
#include "monitor/app/program_options.h"
#include "monitor/app/startup.h"
#include "monitor/app/test_mode.h"
#include "monitor/core/counting_source.h"
#include "monitor/core/device_events.h"
#include "monitor/core/loop_state.h"
#include "monitor/core/profile_lock.h"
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

// Callers pass CP437 text; stderr gets it as UTF-8, while the feed gets the CP437 text with the
// same time, so both records can be matched. EventKind sorts a line by its first words, so
// rewording a message can change its kind: "port opened: ..." counts as "port".
void Event(MonitorSession& session, const std::string& cp437) {
  const std::string time = host::IsoLocalTime();
  const std::string line = time + " " + host::Cp437ToUtf8(cp437) + "\n";
  std::fputs(line.c_str(), stderr);
  FeedHeadlessEvent(session.feed, time, cp437);
}

std::string PortText(int port, const std::string& device) {
  return "COM" + std::to_string(port) + " (" + host::Utf8ToCp437(device) + ")";
}

// The receiver's invalid flag means that the pass brought no usable report. Logs, JSON lines, the
// feed and the profile note all test this before they touch decoded values.
bool ReportDecoded(const CoreSession& session) { return !session.receiver.invalid; }

// A stored port of 0 means that none was opened yet, which chooses between "opened" and
// "switched". On failure the settings hold the port that was asked for, while the stored port and
// device keep the last one that worked. A port found closed after the loop has ended is not told
// as a failed switch.
void NotePort(MonitorSession& session, HeadlessState& h) {
  AsyncDriver& driver = session.driver;
  if (driver.open && (!h.portOpen || driver.port != h.port)) {
    Event(session, (h.port == 0 ? "port opened: " : "port switched: ") +
                       PortText(driver.port, driver.device));
    // A newly opened port starts with its own line state. Taking it over here keeps NoteLine,
    // which runs next, from telling the new port's counter as a lost device.
    h.connected = true;
    h.reconnects = driver.line.reconnects;
  } else if (!driver.open && h.portOpen && !session.loop.ended) {
    const int port = session.settings.comPort;
    Event(session, "port switch failed: " + PortText(port, host::ComDevicePath(port)) + ": " +
                       Async_LastError(session.driver));
  }
  h.portOpen = driver.open;
  if (driver.open) {
    h.port = driver.port;
    h.device = driver.device;
  }
}

// Compares the line with the last look. If the device left and returned between two looks,
// connected is unchanged and only the reconnect count shows it, hence the third message. A return
// seen as "device back" may raise the count from 0 to 1 as well; both values are stored together,
// so it is told once.
void NoteLine(MonitorSession& session, HeadlessState& h) {
  AsyncDriver& driver = session.driver;
  if (!driver.open) return;
  const bool connected = driver.line.connected;
  const int reconnects = driver.line.reconnects;
  if (connected != h.connected) {
    Event(session, (connected ? "device back: " : "device gone: ") + host::Utf8ToCp437(h.device));
  } else if (reconnects != h.reconnects) {
    Event(session, "device gone and back: " + host::Utf8ToCp437(h.device));
  }
  h.connected = connected;
  h.reconnects = reconnects;
  const int finds = driver.line.otherDeviceFinds;
  if (finds != h.otherDeviceFinds) Event(session, Async_LineNoticeText(session.driver));
  h.otherDeviceFinds = finds;
  const int losses = driver.line.ownerLosses;
  if (losses != h.ownerLosses) Event(session, Async_OwnerLossText(session.driver));
  h.ownerLosses = losses;
}

// The stored state starts as off, so a device that is off at the start gives no line.
void NoteDevice(MonitorSession& session, HeadlessState& h) {
  const bool on = session.deviceEvents.deviceOn;
  if (on != h.deviceOn) Event(session, on ? "device on" : "device off");
  h.deviceOn = on;
}

void NoteReopen(MonitorSession& session) {
  const auto tell = [&session](const std::string& line) { Event(session, line); };
  if (ReopenLogsIfAsked(session, tell)) Event(session, "log files reopened");
}

// Cheap enough for every call of the receiver's abort test.
void NoteAbortTest(MonitorSession& session) {
  NoteReopen(session);
  // Each wait of the loop ends in time for the next kick, so silence is no hang.
  host::ServiceWatchdogKick();
}

// The port, the line and the device as the driver has them now, told as they changed.
void NoteLinkState(MonitorSession& session) {
  HeadlessState& h = session.headless;
  // The port comes first because NotePort resets the connection state that NoteLine compares
  // against.
  NotePort(session, h);
  NoteLine(session, h);
  NoteDevice(session, h);
}

// Told at once, not only after the pass: a wait may last until the next timeout.
void NoteReceiverEvent(MonitorSession& session, const ReceiverEvent& event) {
  switch (event.kind) {
    case ReceiverEventKind::PortSwitched:
    case ReceiverEventKind::PortFailed:
    case ReceiverEventKind::DeviceOn:
    case ReceiverEventKind::DeviceOff:
    case ReceiverEventKind::LineChanged:
    case ReceiverEventKind::LineNotice: NoteLinkState(session); break;
    default: break;
  }
}

// Runs the abort test's work as well, so that a pass in which the receiver never asked for it
// still reopens logs and kicks the watchdog.
void NoteLinkEvents(MonitorSession& session) {
  NoteAbortTest(session);
  NoteLinkState(session);
}

// An error is told once for as long as it lasts. Storing 0 when it clears makes the same number
// news again: 0, 101, 101, 0, 101 gives two lines.
void NoteWriteError(MonitorSession& session, int& told, const host::DosFile& file,
                    const std::string& name) {
  const int error = file.LastError();
  if (error != 0 && error != told)
    Event(session,
          "write error: " + name + ": " + std::to_string(error) + " " + host::DosErrorText(error));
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

// The lost count is a running total, and the note holds the part already told. A first loss of 1
// is told at once; if the total is 40 half a minute later nothing is said, and at 41 after the
// minute the line reads "lost: 40, 41 in all". The ending flag lifts the time limit, so the
// remainder is not swallowed.
void NoteRowsLost(MonitorSession& session, LossNote& note, int64_t lost, const std::string& what,
                  bool ending) {
  if (lost <= note.told) return;
  const int64_t now = host::MonotonicMillis();
  if (note.told != 0 && !ending && now - note.toldAt < kLossLineMillis) return;
  Event(session, what + " lost: " + std::to_string(lost - note.told) + ", " + std::to_string(lost) +
                     " in all");
  note.told = lost;
  note.toldAt = now;
}

void NoteLosses(MonitorSession& session, bool ending) {
  HeadlessState& h = session.headless;
  NoteRowsLost(session, h.logRowsLost, LogRowsLost(session.dataLog), "data-log rows", ending);
  NoteRowsLost(session, h.protocolLinesLost, session.protocol.rowsLost, "protocol-file lines",
               ending);
  NoteRowsLost(session, h.jsonLinesLost, JsonQueue().Dropped(), "JSON lines", ending);
}

// Without a decoded report the active profile is no finding about the device, so nothing is told
// or stored. The first report names its profile once; later lines need a different number.
void NoteProfile(MonitorSession& session, HeadlessState& h) {
  if (!ReportDecoded(session)) return;
  const int profile = session.tags.activeProfile;
  if (!h.reportSeen) {
    Event(session, "first report, profile " + ProfileName(session.tags, profile));
  } else if (profile != h.profile) {
    Event(session, "profile changed: " + ProfileName(session.tags, profile));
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

// Derating outranks the siren: while it lasts the siren state is stored as false. If derating ends
// with T_END still above the limit, the siren is therefore told again. Both alarms are told on
// their start and not on their end.
void NoteTestMode(MonitorSession& session, HeadlessState& h) {
  if (!session.settings.testMode) return;
  const MainLoop& loop = session.loop;
  const double tEnd = GetTagValue(session.tags, "T_END");
  const bool derating = loop.alarmStart != 0;
  if (derating && !h.derating)
    Event(session, "alarm: derating, T_END " + Number(tEnd) + " C, F_OUT average " +
                       Number(loop.fOutAverage, 0) + " more than 5 % below " +
                       Number(loop.fOutReference, 0));
  const bool siren = !derating && tEnd > kSirenTemperature;
  if (siren && !h.siren) Event(session, "alarm: siren, T_END " + Number(tEnd) + " C");
  h.derating = derating;
  h.siren = siren;
  if (loop.ended && loop.exitCode == kTestEndExitCode)
    Event(session, "temperature test ended: derating for more than 30 s");
}

// A reader gone ends the run as a filter ends (head -3); another error only the output.
void NoteJsonState(MonitorSession& session, OutputQueue::State state) {
  // Clearing the json flag below makes this test drop later calls, so a broken output is told once
  // even though the wait's callback, WriteJson and EndJsonOutput all come here.
  if (!session.headless.json || state == OutputQueue::State::Open) return;
  session.headless.json = false;
  if (state == OutputQueue::State::Gone) {
    Event(session, "standard output closed: ending the run");
    // The request is picked up by the receiver's abort test, which lets the run end in the normal
    // order.
    host::RequestTermination();
    return;
  }
  Event(session, "write error: standard output: " +
                     std::string(std::strerror(JsonQueue().LastError())) + "; no more JSON lines");
}

// Standard output is one per process, as its queue is: the session whose run writes the
// JSON lines, for the wait's callback.
MonitorSession* gJsonWriter = nullptr;

void StartJsonOutput(MonitorSession& session) {
  if (!session.headless.json) return;
  JsonQueue().Open(STDOUT_FILENO);
  // The watch's callback dereferences this pointer, so it must be set before the watch is
  // installed.
  gJsonWriter = &session;
  host::SetOutputWatch({STDOUT_FILENO, [] { return JsonQueue().Pending(); },
                        [] { NoteJsonState(*gJsonWriter, JsonQueue().Flush()); }});
}

// The reverse order of StartJsonOutput: the watch goes first, because its callback would otherwise
// find a null pointer. The final state is noted after the drain, so an error that appears during
// it is still told.
void EndJsonOutput(MonitorSession& session) {
  host::SetOutputWatch({});
  gJsonWriter = nullptr;
  // A reader that is slow but there gets the last lines.
  constexpr int kDrainMillis = 2000;
  NoteJsonState(session, JsonQueue().Drain(kDrainMillis));
  JsonQueue().Close();
}

// --json-every: seconds, or the data log's interval (0 there: a row per report).
int64_t JsonIntervalMillis(MonitorSession& session) {
  const int given = session.headless.jsonEvery;
  const int every = given == kJsonEveryLogInterval ? session.settings.logSeconds : given;
  // Widened before the multiplication: as a 32-bit int the product would overflow above 2147483
  // seconds.
  return int64_t{every} * 1000;
}

// The line's quality goes to stderr every hour and as a JSON status line every minute.
constexpr int64_t kLineNoteMillis = 3600 * 1000;
constexpr int64_t kStatusLineMillis = 60 * 1000;

void CountLineQuality(MonitorSession& session) {
  HeadlessState& h = session.headless;
  const Receiver& rx = session.receiver;
  // The difference is cut to 16 bits, so it stays right when the count wraps: from 65534 to 3
  // gives 5.
  h.line.Invalid(static_cast<uint16_t>(rx.resyncs - h.resyncsSeen));
  h.resyncsSeen = rx.resyncs;
  // Profile 0 means that no table holds the report, so there is no span to measure it against.
  if (ReportDecoded(session) && rx.decodedProfile != 0)
    h.line.Valid(session.countedLine.Taken(), ReportSpan(Profile(session.tags, rx.decodedProfile)));
}

void PushStatusLine(MonitorSession& session) {
  JsonQueue().Push(
      StatusJsonLine(JsonTimeNow(), session.headless.line.Counts(), JsonQueue().Dropped()) + "\n");
  NoteJsonState(session, JsonQueue().Flush());
}

void NoteLineQuality(MonitorSession& session, bool ending) {
  HeadlessState& h = session.headless;
  const int64_t now = host::MonotonicMillis();
  // The gate stands first in the condition, so it is asked on every call, at the end of the run
  // too. The ending flag then forces a last line whatever the gate answers.
  if (h.lineNoteGate.Pass(now, kLineNoteMillis) || ending)
    Event(session, "line quality: " + LineQualityText(h.line.Counts()) + " since start");
  if (h.json && (h.statusGate.Pass(now, kStatusLineMillis) || ending)) PushStatusLine(session);
}

// The first hour and minute count from the start.
void StartLineQuality(MonitorSession& session) {
  HeadlessState& h = session.headless;
  // Resyncs from before the first pass are left out of the run's quality figures.
  h.resyncsSeen = session.receiver.resyncs;
  const int64_t now = host::MonotonicMillis();
  h.lineNoteGate.Pass(now, kLineNoteMillis);
  h.statusGate.Pass(now, kStatusLineMillis);
}

// Every decoded report goes to the feed. The interval of --json-every is not asked here; it thins
// out standard output alone.
void FeedReport(MonitorSession& session) {
  if (ReportDecoded(session) && session.receiver.decodedProfile != 0)
    FeedHeadlessReport(session.feed, HeadlessJsonReport(session, JsonTimeNow()),
                       LastReportBytes(session.receiver));
}

void WriteJson(MonitorSession& session) {
  if (!session.headless.json || !ReportDecoded(session) || session.receiver.decodedProfile == 0)
    return;
  // The gate is asked after the tests above, so a pass without a report does not use up the
  // interval and the next good report can still be written.
  if (!session.headless.jsonGate.Pass(host::MonotonicMillis(), JsonIntervalMillis(session))) return;
  JsonQueue().Push(HeadlessJsonLine(session, JsonTimeNow()) + "\n");
  NoteJsonState(session, JsonQueue().Flush());
}

// Any log still open is closed and its half-built row dropped, so no old values reach the new
// file.
void OpenHeadlessDataLog(MonitorSession& session) {
  const Settings& s = session.settings;
  if (!s.logOn) return;
  DataLog& log = session.dataLog;
  log.file.Close();
  log.row.clear();
  // Appended to, the file's header stands there already: the same columns add no other.
  log.header = session.headless.appendHeader;
  // HeadlessRefusal fills appendHeader when it finds an existing log with matching columns. An
  // empty one therefore means a new, empty or overwritten file, which is created. The result is
  // kept in createError and not acted on here.
  log.createError = session.headless.appendHeader.empty() ? log.file.CreateForAppend(s.logFileName)
                                                          : log.file.OpenAppend(s.logFileName);
}

// Puts headless versions in place of steps that a screen run would take. The lambdas hold the
// session by reference, so it must outlive its hooks, its on/off log and its receiver links.
void InstallHeadlessHooks(MonitorSession& session) {
  LoopHooks& hooks = session.hooks;
  hooks.openDataLog = [&session](ScreenSession&) { OpenHeadlessDataLog(session); };
  hooks.preparePage = [&session](ScreenSession&) {
    MarkHeadlessTags(session, session.tags.activeProfile);
    DrawChargerFrame(session, kVersionText);
    LockPageProfile(session.tags, session.receiver);
  };
  hooks.writeLogHeader = [](ScreenSession& s) {
    if (ReportDecoded(s)) WriteLogHeader(s);
  };
  // A pass cut short by the end of the run brings no new values.
  hooks.writeLogTime = [](ScreenSession& s) {
    if (ReportDecoded(s)) WriteLogTime(s.dataLog);
  };
  hooks.writeLogValues = [](ScreenSession& s) {
    if (ReportDecoded(s)) WriteLogValues(s);
  };
  session.onOff.nameSource = [&session] { return session.headless.user; };
  // The receiver reads through the counting source, which is where CountLineQuality later gets the
  // number of bytes it took.
  session.receiver.links.source = &session.countedLine;
  // Doubles as the regular heartbeat inside a pass: log reopening and the watchdog kick happen
  // here, and a requested end is reported as an abort.
  session.receiver.links.abortPending = [&session] {
    NoteAbortTest(session);
    return host::TerminationRequested();
  };
  SubscribeToReceiver(session.receiver, [&session](const ReceiverEvent& event) {
    NoteReceiverEvent(session, event);
  });
}

// Handed to StartMonitor, which reports failure with the exit code set here. The refusal test runs
// before the hooks are installed, so a refused run leaves them untouched. Its text goes straight
// to stderr, without a time and without reaching the feed.
bool PrepareHeadless(MonitorSession& session, int& exitCode) {
  const std::string refusal = HeadlessRefusal(session);
  if (!refusal.empty()) {
    std::fprintf(stderr, "monitor: %s\n", host::Cp437ToUtf8(refusal).c_str());
    exitCode = host::kUsageExitCode;
    return false;
  }
  // Profiles count from 1. All are marked, not just the active one, because the device may change
  // profile during the run.
  for (int p = 1; p <= ProfileCount(session.tags); ++p) MarkHeadlessTags(session, p);
  InstallHeadlessHooks(session);
  return true;
}

void ReportOpenFailure(MonitorSession& session) {
  const int port = session.settings.comPort;
  std::string line = "**ERROR: Async_Open failed: " + PortText(port, host::ComDevicePath(port));
  const std::string reason = Async_LastError(session.driver);
  if (!reason.empty()) line += ": " + reason;
  Event(session, line);
}

// The protocol file is not checked as the data log is; one line says that it is missing.
void NoteProtocolFileCreate(MonitorSession& session) {
  const int error = session.protocol.createError;
  if (session.settings.protocolFile && error != 0)
    Event(session, "write error: " + std::string(kProtocolFileName) + ": " + std::to_string(error) +
                       " " + host::DosErrorText(error));
}

}  // namespace

// Numbers outside 1 to the profile count are accepted and become plain text, so 0 gives "profile
// 0" instead of an access outside the table.
std::string ProfileName(const TagTableState& tags, int profile) {
  if (profile >= 1 && profile <= ProfileCount(tags) && !Profile(tags, profile).name.empty())
    return Profile(tags, profile).name;
  return "profile " + std::to_string(profile);
}

void MarkHeadlessTags(ScreenSession& session, int profileIndex) {
  const Settings& s = session.settings;
  LinkProfile& profile = Profile(session.tags, profileIndex);
  if (!s.tagFileName.empty()) {
    ReadTagFile(session.banner, profile, s.tagFileName, s.bannerOn);
    return;
  }
  // Slot 0 and the last slot are left out; the second test also stops a tag count that reaches the
  // end of the table. Slots without a name stay as they are.
  for (int i = 1; i <= profile.tagCount && i < LastSlot(profile); ++i) {
    TagRecord& slot = profile.table[static_cast<size_t>(i)];
    if (!slot.name.empty()) slot.marked = 1;
  }
}

// Marks the tags before building each text, so the result matches what this run would write. The
// marks stay in the session's tables afterwards.
std::vector<std::string> HeadlessLogHeaders(MonitorSession& session) {
  std::vector<std::string> headers;
  for (int p = 1; p <= ProfileCount(session.tags); ++p) {
    MarkHeadlessTags(session, p);
    headers.push_back(LogHeaderText(Profile(session.tags, p)));
  }
  return headers;
}

// A log may hold several header lines, and the last one describes its newest rows, so the whole
// file is read. True with an empty header means a readable file that has no such line.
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

// Tests run from the settings to the files and stop at the first reason. An empty answer has a
// side effect in one case: when an existing log is to be continued, its header is stored for
// OpenHeadlessDataLog.
std::string HeadlessRefusal(MonitorSession& session) {
  const Settings& s = session.settings;
  if (s.helpRequested)
    return "--headless shows no parameter help (?, /?, HELP); see monitor --help";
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
  if (!LastLogHeader(s.logFileName, header))
    return "the log file " + s.logFileName + " cannot be read";
  if (header.empty())
    return "the log file " + s.logFileName + " has no header line; OVERWRITE replaces it";
  // The whole line must equal the header of one profile. It need not be the active profile, since
  // that is not known before a report arrives.
  const std::vector<std::string> headers = HeadlessLogHeaders(session);
  if (std::find(headers.begin(), headers.end(), header) == headers.end())
    return "the log file " + s.logFileName + " has another header (" + header +
           "); OVERWRITE replaces it, or give another LOG name";
  session.headless.appendHeader = header;
  return "";
}

// Head values are stored as finished JSON text, so later code can join them without quoting again.
// Port and device are the ones NotePort stored last.
JsonReport HeadlessJsonReport(MonitorSession& session, const std::string& time) {
  const HeadlessState& h = session.headless;
  JsonReport report;
  report.head = {
      {"time", JsonString(time)},
      {"port", JsonString("COM" + std::to_string(h.port))},
      {"device", JsonString(host::Utf8ToCp437(h.device))},
      {"profile", JsonString(ProfileName(session.tags, session.receiver.decodedProfile))}};
  // The table that holds the report: when its profile key chose a table of another shape,
  // the report stands only in the one it was read with.
  AddMarkedValues(report, Profile(session.tags, session.receiver.decodedProfile));
  return report;
}

std::string HeadlessJsonLine(MonitorSession& session, const std::string& time) {
  return ReportJsonLine(HeadlessJsonReport(session, time));
}

void NoteHeadlessEvents(MonitorSession& session) {
  HeadlessState& h = session.headless;
  NoteLinkEvents(session);
  NoteProfile(session, h);
  NoteWriteError(session, h.logError, session.dataLog.file, session.settings.logFileName);
  NoteWriteError(session, h.protocolError, session.protocol.file, kProtocolFileName);
  NoteLosses(session, false);
  NoteTestMode(session, h);
}

int RunHeadless(MonitorSession& session, const ProgramOptions& options, int argc,
                const char* const* argv) {
  session.headless.json = options.json;
  session.headless.jsonEvery = options.jsonEvery;
  session.headless.user = host::Utf8ToCp437(options.user);
  host::IgnoreBrokenPipe();
  host::TerminalStart({.forceHeadless = true});
  int exitCode = 0;
  const auto tell = [&session](const std::string& cp437) { Event(session, cp437); };
  // Started before the monitor, so that events from the start-up can already reach it. If it fails
  // there is nothing to stop, and its exit code is returned directly.
  if (!StartHeadlessFeed(session.feed, options, exitCode, tell)) return exitCode;
  const auto prepare = [&session](int& code) { return PrepareHeadless(session, code); };
  if (!StartMonitor(session, argc, argv, exitCode, prepare)) {
    NoteProtocolFileCreate(session);
    // Without a screen a port that cannot be opened is no orderly end: a service manager
    // tells it from a stop by its code.
    if (exitCode == 0) {
      // Refusals set a code of their own, so a failed start with code 0 is the port. The reason is
      // told before the feed stops, while it can still carry the line.
      ReportOpenFailure(session);
      exitCode = kPortExitCode;
    }
    return StopHeadlessFeed(session.feed, exitCode);
  }
  NoteProtocolFileCreate(session);
  // A service manager that waits for it starts what needs the charger's data now.
  host::ServiceNotify("READY=1");
  // Waits are shortened to the kick interval when a watchdog is in use. The upper bound keeps the
  // value within an int; a result of 0 leaves the receiver's own limit.
  if (const int64_t kick = host::WatchdogKickMillis())
    session.receiver.links.longestWaitMs =
        static_cast<int>(std::min<int64_t>(kick, host::kWaitForever));
  StartJsonOutput(session);
  StartLineQuality(session);
  // Tells the opened port before the first pass, which may wait long for data.
  NoteHeadlessEvents(session);
  bool running = true;
  while (running) {
    // The result is tested after the whole body, so the last pass is counted, noted and written
    // like the others.
    running = RunPass(session);
    CountLineQuality(session);
    // Comes before the JSON and feed calls because their port and device fields are taken from the
    // state it updates. After a port switch, the other order would give a report the old port.
    NoteHeadlessEvents(session);
    WriteJson(session);
    NoteLineQuality(session, false);
    FeedReport(session);
  }
  // The final status line has to be queued before EndJsonOutput drains and closes the queue.
  NoteLineQuality(session, true);
  EndJsonOutput(session);
  host::ServiceNotify("STOPPING=1");
  // Comes after the drain, so the count of dropped JSON lines is read when no more are added.
  NoteLosses(session, true);
  const int code = StopHeadlessFeed(session.feed, session.loop.exitCode);
  Event(session, "end, exit code " + std::to_string(code));
  return code;
}

}  // namespace mon
