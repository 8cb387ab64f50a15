#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "monitor/app/interval_gate.h"
#include "monitor/core/line_quality.h"
#include "monitor/core/report_json.h"

// The monitor without a terminal (--headless): the same start-up, receiver, profiles,
// port switching and logs as on the screen, but nobody to ask. The tags come from the tag
// file (all of them without one), the user name from --user, and what happens goes to
// stderr as one time-stamped line per event; --json writes each report to stdout.
namespace mon {

struct MonitorSession;
struct ScreenSession;
struct ProgramOptions;
struct TagTableState;

// The whole headless run; returns the exit code (2 for a refused run).
int RunHeadless(MonitorSession& session, const ProgramOptions& options, int argc,
                const char* const* argv);

// Rows or lines lost so far as the last line told them.
struct LossNote {
  int64_t told = 0;
  int64_t toldAt = 0;  // monotonic milliseconds of that line
};

struct HeadlessState {
  bool json = false;
  int jsonEvery = 0;  // ProgramOptions::jsonEvery
  IntervalGate jsonGate;
  LineQuality line;
  uint16_t resyncsSeen = 0;   // the receiver's count at the last pass
  IntervalGate lineNoteGate;  // the hourly stderr line
  IntervalGate statusGate;    // the JSON status line
  std::string user;
  std::string appendHeader;  // last header line of the log appended to, "" when made anew
  bool reportSeen = false;
  // What the event lines last told.
  bool portOpen = false;
  int port = 0;
  std::string device;
  int reconnects = 0;
  int otherDeviceFinds = 0;  // of the line, as last told
  int ownerLosses = 0;       // of the line, as last told
  bool connected = true;
  bool deviceOn = false;
  int profile = 0;
  int logError = 0;
  int protocolError = 0;
  LossNote logRowsLost;
  LossNote protocolLinesLost;
  LossNote jsonLinesLost;  // dropped for a reader that did not keep up
  bool derating = false;
  bool siren = false;
};

// The profile's name ("VKR", "MORV", a profile file's), or "profile N" without one.
std::string ProfileName(const TagTableState& tags, int profile);
// The tags a headless run logs in a profile's table: the tag file's, or every named tag.
void MarkHeadlessTags(ScreenSession& session, int profile);
// The data-log headers the run may write, one per profile.
std::vector<std::string> HeadlessLogHeaders(MonitorSession& session);
// The last header line ("ZEIT...") of an existing data log; false when it cannot be read.
bool LastLogHeader(const std::string& dosPath, std::string& header);
// Why a headless run cannot start with these settings ("" when it can). Looks at the tag
// file and an existing data log; writes nothing.
std::string HeadlessRefusal(MonitorSession& session);
// The report just decoded, as its JSON line holds it (time as JsonTime gives it).
JsonReport HeadlessJsonReport(MonitorSession& session, const std::string& time);
// The JSON line of the report just decoded (no line end).
std::string HeadlessJsonLine(MonitorSession& session, const std::string& time);
// Writes the lines of what changed since the last call (port, device, profile, errors,
// test-mode alarms) to stderr.
void NoteHeadlessEvents(MonitorSession& session);

}  // namespace mon
