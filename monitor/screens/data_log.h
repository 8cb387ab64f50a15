#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_file.h"

namespace tk {
struct ZoneList;
}

// The data log: the marked tags of the active table, one ";"-separated row every
// logSeconds, under a "ZEIT" header written at each page preparation. The file name,
// interval and on/off state live in Settings (logFileName, logSeconds, logOn).
namespace mon {

struct LinkProfile;
struct ScreenSession;
struct TagTableState;

constexpr const char* kLogIntervalPicture = "#####";
constexpr int kLogIntervalColumn = 37;
constexpr double kMaxLogSeconds = 99999;

struct DataLog {
  host::DosFile file;
  int createError = 0;        // DOS code of the failed create; reported by the header write
  std::string header;         // the header written last; "" until the file has one
  std::string row;            // the row being made: its time until the values follow
  int64_t rowsLost = 0;       // rows a full or failing disk did not take
  bool reopenFailed = false;  // the next reopen tries the name again
};

// Start-up: asks before an existing file is overwritten (Yes, No with a new name from the
// file dialog, or Esc), then creates the file; logOn goes off when the user declines or
// has asked to end the program.
void OpenDataLog(ScreenSession& session);
// Page preparation: shows logSeconds at the row, or asks for it when it is 0. Esc turns
// the log off and closes the file.
void AskLogInterval(ScreenSession& session, int row, tk::ZoneList& zones);
// "ZEIT" and the names of the marked slots, when the file has no header yet or the
// columns have changed since the last one. A failed write ends the program with the I/O
// error report and its code.
void WriteLogHeader(ScreenSession& session);
// The two halves of a row: the time of day, then the marked values and the line end. The
// row goes to the file in one piece; one that the disk does not take is counted as lost,
// and the file keeps only whole rows.
void WriteLogTime(DataLog& log);
void WriteLogValues(ScreenSession& session);
// Rows lost since the file was opened.
int64_t LogRowsLost(const DataLog& log);
void CloseDataLog(DataLog& log);
// An open log is closed and opened again under its name for appending (made anew when it
// was moved away), as after a rotation; the next row brings the header into an empty file.
// The DOS code of a failed open; the log stays closed then, until a later reopen succeeds.
int ReopenDataLog(DataLog& log);

// Texts of the file, without the line end.
std::string LogHeaderText(const LinkProfile& profile);
std::string LogHeaderText(const TagTableState& tags);  // of the active profile
// ";" and the stripped value of every marked slot of the active table.
std::string LogValuesText(const TagTableState& tags);
std::string LogTimeText(int hour, int minute, int second);
// The overwrite question as a markup document; "<" in the name is doubled so that a name
// cannot become a tag or a link.
std::string OverwriteQuestion(std::string_view fileName, bool english);
// The interval an answer of the question gives, or nothing when it lies outside 0..99999.
std::optional<int> LogIntervalFromAnswer(double value);

}  // namespace mon
