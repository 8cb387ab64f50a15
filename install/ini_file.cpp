#include "install/ini_file.h"

#include "install/install_errors.h"
#include "install/notes.h"
#include "platform/dos_files.h"
#include "toolkit/string_helpers.h"

namespace inst {
namespace {

constexpr std::string_view kRestart = "RESTART";
constexpr size_t kTextCapacity = 255;
// Key lines are read beyond a text's capacity, so that what does not fit can be named.
constexpr size_t kLongestKeyLine = 65536;

// The next line; false at the end of the file. A reading error stops the program.
bool ReadIniLine(host::DosFile& file, std::string& line, size_t maxLen = kTextCapacity) {
  if (file.ReadLine(line, maxLen)) return true;
  CheckIo(file.LastError(), file.Name());
  return false;
}

bool IsListSeparator(char c) { return c == ',' || c == ';'; }

// A list of files longer than a text holds keeps the whole items that fit; the note names
// the rest.
void CutLongList(InstallerState& st, const std::string& key, std::string& list) {
  if (list.size() <= kTextCapacity) return;
  size_t cut = kTextCapacity;
  if (!IsListSeparator(list[cut])) {
    const size_t separator = list.find_last_of(",;", cut - 1);
    cut = separator == std::string::npos ? 0 : separator;
  }
  std::string_view rest = std::string_view(list).substr(cut);
  while (!rest.empty() && IsListSeparator(rest.front())) rest.remove_prefix(1);
  if (!rest.empty()) {
    const std::string why = st.options.english
                                ? " left out: " + key + " is longer than 255 characters."
                                : " weggelassen: " + key + " ist l\x84nger als 255 Zeichen.";
    HoldLeftOutNote(st, Shown(rest) + why);
  }
  list.resize(cut);
}

}  // namespace

void ReadIniKey(RunState& run, const std::string& fileName, const std::string& key,
                std::string& value) {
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
    if (!ReadIniLine(file, last, kLongestKeyLine)) {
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
  ReadIniKey(run, fileName, "RESTART", restart);
  if (run.RestartSeen) run.SkipLines = run.LinesRead;
  CutLongList(st, "PROGNAME", ini.PROGNAME);
  CutLongList(st, "BATNAME", ini.BATNAME);
  CutLongList(st, "COPYFILES", ini.COPYFILES);
  for (std::string* text : {&ini.TITEL, &ini.PROGDIR, &ini.COMCHECK, &ini.SPRPARAM})
    if (text->size() > kTextCapacity) text->resize(kTextCapacity);
}

}  // namespace inst
