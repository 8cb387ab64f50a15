/*
 * Reads one section of the INI file by scanning it anew for each setting. ReadIniSection calls
 * ReadIniKey per key; a call reopens the file, skips the lines of finished sections and stops at
 * the key or at the RESTART line. SkipLines, LinesRead and RestartSeen in the run state carry the
 * position from one section to the next.
 */
#include "install/ini_file.h"

#include "install/install_errors.h"
#include "platform/dos_files.h"
#include "toolkit/string_helpers.h"

namespace inst {
namespace {

constexpr std::string_view kRestart = "RESTART";

// The next line; false at the end of the file. A reading error stops the program.
bool ReadIniLine(host::DosFile& file, std::string& line) {
  if (file.ReadLine(line)) return true;
  CheckIo(file.LastError(), file.Name());
  return false;
}

}  // namespace

void ReadIniKey(RunState& run, const std::string& fileName, const std::string& key, std::string& value) {
  value = tk::UpperStr(value);
  host::DosFile file;
  if (file.OpenRead(fileName) != host::dos_error::kOk) return;
  run.LinesRead = 0;
  std::string line;
  for (int i = 0; i < run.SkipLines; ++i) {
    ReadIniLine(file, line);
    ++run.LinesRead;
  }
  // Only lines of this section count for the RESTART test: the skipped part ends with one.
  std::string last;
  const std::string prefix = key + "=";
  while (tk::UpperStr(last) != kRestart) {
    if (!ReadIniLine(file, last)) {
      // An empty line keeps the RESTART test after the loop from matching at the end of the file.
      last.clear();
      break;
    }
    ++run.LinesRead;
    if (tk::UpperStr(last).starts_with(prefix)) {
      value = last.substr(prefix.size());
      break;
    }
  }
  if (tk::UpperStr(last) == kRestart) run.RestartSeen = true;
  CheckIo(file.Close(), fileName);
}

std::string NormalizeComCheck(const std::string& value) {
  const std::string word = tk::UpperStr(value);
  // "ja" gives "1;2" and "nein" an empty list, while a text such as "2" passes through unchanged.
  for (std::string_view yes : {"YES", "JA", "TRUE", "1"})
    if (word == yes) return "1;2";
  for (std::string_view no : {"NO", "NEIN", "FALSE", "0"})
    if (word == no) return {};
  return value;
}

void ReadIniSection(InstallerState& st, const std::string& fileName) {
  RunState& run = st.run;
  IniSettings& ini = st.ini;
  run.RestartSeen = false;
  ReadIniKey(run, fileName, "TITEL", ini.TITEL);
  ReadIniKey(run, fileName, "PROGDIR", ini.PROGDIR);
  ReadIniKey(run, fileName, "PROGNAME", ini.PROGNAME);
  ReadIniKey(run, fileName, "BATNAME", ini.BATNAME);
  ReadIniKey(run, fileName, "COPYFILES", ini.COPYFILES);
  ReadIniKey(run, fileName, "COMCHECK", ini.COMCHECK);
  ini.COMCHECK = NormalizeComCheck(ini.COMCHECK);
  ReadIniKey(run, fileName, "SPRPARAM", ini.SPRPARAM);
  std::string restart;
  // The separator line has no "=", so this lookup runs on to it. With RESTART as the sixth line
  // LinesRead ends at 6, and the next section skips 6 lines.
  ReadIniKey(run, fileName, "RESTART", restart);
  if (run.RestartSeen) run.SkipLines = run.LinesRead;
}

}  // namespace inst
