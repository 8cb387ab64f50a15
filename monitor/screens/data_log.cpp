#include "monitor/screens/data_log.h"

#include "monitor/screens/screen_session.h"

#include <cmath>
#include <cstdio>

#include "monitor/core/settings.h"
#include "monitor/core/tag_table.h"
#include "platform/clock.h"
#include "platform/dos_drives.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "toolkit/file_dialog.h"
#include "toolkit/input_events.h"
#include "toolkit/input_fields.h"
#include "toolkit/markup_dialog.h"
#include "toolkit/string_helpers.h"

namespace mon {

namespace {

constexpr char kSeparator = ';';
constexpr const char* kLineEnd = "\r\n";
constexpr const char* kLogMask = "*.CSV";
// Save, only the name part editable, no mask box: the dialog's mode letter "b".
constexpr uint8_t kLogDialogMode = 'b';

// A '<' opens a tag in the dialog text, so one in a file name is doubled: "A<B" becomes "A<<B".
std::string DoubledAngles(std::string_view text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '<') out += '<';
  }
  return out;
}

std::string AskOverwrite(const std::string& fileName, bool english) {
  // Declared before the scope, the text is destroyed after it and so lasts as long as the dialog
  // needs it.
  const std::string question = OverwriteQuestion(fileName, english);
  const tk::HelpTextScope scope(question);
  return tk::AskUser("*");
}

// The current drive and the current directory of every mapped drive.
struct DirectoryPlace {
  char drive = 0;
  // Drives that are not mapped keep an empty string, which RestorePlace skips.
  std::string dirs[26];
};

DirectoryPlace SavePlace() {
  DirectoryPlace place;
  place.drive = host::CurrentDrive();
  for (int i = 0; i < 26; ++i) {
    const char letter = static_cast<char>('A' + i);
    if (host::DriveMapped(letter)) place.dirs[i] = host::CurrentDir(letter);
  }
  return place;
}

void RestorePlace(const DirectoryPlace& place) {
  for (int i = 0; i < 26; ++i) {
    const char letter = static_cast<char>('A' + i);
    if (!place.dirs[i].empty() && host::CurrentDir(letter) != place.dirs[i]) {
      host::ChangeDir(place.dirs[i]);
    }
  }
  // Set last, so that no directory change above can leave another drive current.
  host::SetCurrentDrive(place.drive);
}

// The file dialog moves through drives and directories and leaves them changed; the
// on/off log, LASTTAG.TAG and a relative tag file name must stay where the run started,
// so the chosen name becomes a full path and the directories are put back.
std::string ChooseNewName(const std::string& fileName) {
  const DirectoryPlace place = SavePlace();
  std::string chosen;
  tk::SelectFile(chosen, kLogMask, fileName, kLogDialogMode);
  // A relative name is completed from the directory the dialog ended in, so this must happen
  // before RestorePlace.
  if (!chosen.empty()) chosen = host::ExpandPath(chosen);
  RestorePlace(place);
  return tk::CutText(chosen);
}

void CreateLogFile(DataLog& log, const std::string& fileName) {
  log.file.Close();
  log.header.clear();
  log.row.clear();
  log.createError = log.file.CreateForAppend(fileName);
}

// A file emptied under the run (logrotate's copytruncate) or made anew after a reopen
// starts with the header again, so that it can be read and appended to on its own.
std::string HeaderIfEmpty(DataLog& log) {
  int64_t size = 0;
  if (log.header.empty() || log.file.GetSize(size) != host::dos_error::kOk || size != 0) return "";
  return log.header + kLineEnd;
}

// The first column is the time of day under this name; a tag of the same name (the
// stopwatch of the driving kinds) would be a second column of that name, so it stays out.
constexpr const char* kTimeColumn = "ZEIT";

template <typename Visit>
void ForMarkedSlots(const LinkProfile& profile, Visit visit) {
  for (int i = 1; i <= profile.tagCount && i < LastSlot(profile); ++i) {
    const TagRecord& tag = profile.table[i];
    if (tag.marked && tag.name != kTimeColumn) visit(tag);
  }
}

}  // namespace

std::string OverwriteQuestion(std::string_view fileName, bool english) {
  std::string doc(1, '\0');
  const std::string name = DoubledAngles(fileName);
  if (english) {
    doc += "<:H:5><:B:48>\rDo you want to overwrite " + name + " ?\r\r";
    doc += "<:R:~Y~es> <:R:~N~o,\xFFnew\xFFname> <:R:>";
  } else {
    doc += "<:H:5><:B:52>\rWollen Sie " + name +
           " \x81"
           "berschreiben ?\r\r";
    doc += "<:R:~J~a> <:R:~N~ein,\xFFneuer\xFFName> <:R:>";
  }
  doc += '\x1A';
  return doc;
}

void OpenDataLog(ScreenSession& session) {
  Settings& s = session.settings;
  while (s.logOn && tk::PathExists(s.logFileName) && !s.overwriteLog && !tk::QuitRequested()) {
    const std::string answer = AskOverwrite(s.logFileName, s.english);
    if (answer.empty()) {
      s.logOn = false;
    } else if (answer[0] == 'N' || answer[0] == 'n') {
      const std::string chosen = ChooseNewName(s.logFileName);
      if (chosen.empty()) {
        s.logOn = false;
      } else {
        s.logFileName = chosen;
      }
    } else {
      s.overwriteLog = true;
    }
  }
  if (tk::QuitRequested()) s.logOn = false;
  if (s.logOn) CreateLogFile(session.dataLog, s.logFileName);
}

std::optional<int> LogIntervalFromAnswer(double value) {
  // The negated test also turns away NaN, which fails both comparisons. Of the accepted values,
  // 2.5 becomes 3 and 0.4 becomes 0, which AskLogInterval takes as not yet set.
  if (!(value >= 0 && value <= kMaxLogSeconds)) return std::nullopt;
  return static_cast<int>(std::lround(value));
}

void AskLogInterval(ScreenSession& session, int row, tk::ZoneList& zones) {
  Settings& s = session.settings;
  host::Screen& scr = host::ActiveScreen();
  scr.GotoXY(2, row);
  scr.Write(s.english ? " Seconds between writing of data :"
                      : " Sekunden zwischen Aufzeichnungen:");
  scr.Write(std::string(40, ' '));
  if (s.logSeconds != 0) {
    scr.GotoXY(kLogIntervalColumn, row);
    scr.Write(tk::FormatPicture(s.logSeconds, kLogIntervalPicture));
    return;
  }
  uint16_t key = 0;
  double value = 0;
  tk::EditNumber(key, value, kLogIntervalColumn, row, kLogIntervalPicture, zones);
  if (key == keys::kEsc) {
    s.logOn = false;
    CloseDataLog(session.dataLog);
    return;
  }
  if (std::optional<int> seconds = LogIntervalFromAnswer(value)) s.logSeconds = *seconds;
}

std::string LogHeaderText(const TagTableState& tags) {
  return LogHeaderText(ActiveLinkProfile(tags));
}

std::string LogHeaderText(const LinkProfile& profile) {
  std::string text = kTimeColumn;
  ForMarkedSlots(profile, [&text](const TagRecord& tag) {
    text += kSeparator;
    text += tag.name;
  });
  return text;
}

std::string LogValuesText(const TagTableState& tags) {
  std::string text;
  ForMarkedSlots(ActiveLinkProfile(tags), [&text](const TagRecord& tag) {
    text += kSeparator;
    text += tk::StripBlanks(tk::FormatPicture(tag.value, tag.picture));
  });
  return text;
}

std::string LogTimeText(int hour, int minute, int second) {
  char buf[16];
  // The remainders keep clock fields to two digits, so the text always fits the buffer.
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hour % 100, minute % 100, second % 100);
  return buf;
}

void WriteLogHeader(ScreenSession& session) {
  DataLog& log = session.dataLog;
  const std::string& name = session.settings.logFileName;
  if (!log.file.IsOpen()) {
    host::IoErrorReport(log.createError != 0 ? log.createError : host::dos_error::kFileNotOpen,
                        name);
  }
  // A page preparation with the same columns (banner paging, a profile with the same
  // marks) adds no header: a second one in the middle breaks every program reading the file.
  std::string header = LogHeaderText(session.tags);
  if (header == log.header) return;
  const int err = log.file.WriteWhole(header + kLineEnd);
  if (err != host::dos_error::kOk) host::IoErrorReport(err, name);
  log.header = std::move(header);
}

void WriteLogTime(DataLog& log) {
  if (!log.file.IsOpen()) return;
  const host::DateTime t = host::Now();
  log.row = LogTimeText(t.hour, t.minute, t.second);
}

void WriteLogValues(ScreenSession& session) {
  DataLog& log = session.dataLog;
  if (!log.file.IsOpen()) return;
  // Unchecked by design, but whole: a row the disk does not take is lost, never cut.
  const std::string text = HeaderIfEmpty(log) + log.row + LogValuesText(session.tags) + kLineEnd;
  if (log.file.WriteWhole(text) != host::dos_error::kOk) ++log.rowsLost;
  log.row.clear();
}

int64_t LogRowsLost(const DataLog& log) { return log.rowsLost; }

void CloseDataLog(DataLog& log) { log.file.Close(); }

int ReopenDataLog(DataLog& log) {
  if (!log.file.IsOpen() && !log.reopenFailed) return host::dos_error::kOk;
  const std::string name = log.file.Name();
  log.file.Close();
  const int err = log.file.OpenAppend(name);
  log.reopenFailed = err != host::dos_error::kOk;
  return err;
}

}  // namespace mon
