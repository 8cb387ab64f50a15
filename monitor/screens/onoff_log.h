#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/clock.h"

// The on/off log (option CHECKUSER): who used the device and when. Each line of
// "ONOFFLOG.CSV" is one period: the user's name, the switch-on stamp and ten values, then
// "Off", the switch-off stamp and the same ten values. The file is opened and closed
// around every record, so it is complete on disk after each one.
namespace mon {

struct ScreenSession;
struct Settings;
struct TagTableState;

constexpr const char* kOnOffLogName = "ONOFFLOG.CSV";
constexpr int kMaxUserName = 80;
constexpr int kNameTimeoutMs = 10000;
constexpr int kOnOffOpenFailCode = 1;  // exit code when the file cannot be opened or made

struct OnOffLog {
  std::string userName;
  host::DateTime nameTime;  // the clock as last read during the name question
  int32_t offMoment = 0;    // seconds of the year the device last went off, 0 = not yet
  // Called after the name question has shown a key (tests and tracing).
  std::function<void(uint16_t key)> onNameKey;
  // Where the user name comes from when nobody can be asked; empty: the name question.
  std::function<std::string()> nameSource;
};

// Program start: ends the line left open by the last run (or the header of a new file),
// or else adds an empty line.
void InitOnOffLog(const Settings& settings);
// The On event: moves the stopwatch by the time the device was off; with checkUser asks
// for the name and appends the start record. Sets the device-on flag.
void LogDeviceOn(ScreenSession& session);
// The Off event for a silence that began at offSince (seconds of the year): with checkUser
// appends the end record and ends the line. Clears the device-on flag.
void LogDeviceOff(ScreenSession& session, int32_t offSince);
// The name question in window 2; ends on Enter, Esc, F10, Ctrl-C or 10 s without a key.
void AskUserName(OnOffLog& log);

// Makes LogDeviceOn and LogDeviceOff the link's On and Off events and, with checkUser,
// runs InitOnOffLog. Call once options are read, before the main loop.
void InstallOnOffLog(ScreenSession& session);

// Texts of the file.
std::string OnOffHeader();
std::string OnOffTimeStamp(const host::DateTime& t);  // dd.mm.yy hh:mm:ss
// The ten logged tags of the active table, each value followed by ";".
std::string OnOffValues(const TagTableState& tags);
// Date and time of the moment offSince, seen from now (it lies at most a year back).
host::DateTime OffMomentDate(const host::DateTime& now, int32_t offSince);
// Seconds from one seconds-of-the-year value to a later one, across the turn of the year.
int32_t SecondsBetween(int32_t from, int32_t to);

}  // namespace mon
