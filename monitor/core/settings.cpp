/*
 * Turns option words into Settings. A word from the option file or the command line is upper-cased
 * and handed to ApplyOption, which runs the apply function of the first matching row in the
 * OptionWords table; the same table yields the lines of the parameter help. ApplyStartOptions
 * reads one option file, picked by FindOptionFile from up to three places, and then the command
 * line, so later words override earlier ones. The text or number behind an option name is fetched
 * through the toolkit's OptionText and OptionInt after a match, not passed as an argument.
 */
#include "monitor/core/settings.h"

#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "toolkit/string_helpers.h"

namespace mon {
namespace {

constexpr int kMinKm = 600;  // exclusive bounds of the KM option
constexpr int kMaxKm = 32767;

// Directory, base name and extension again, with `defaultExt` when there is none.
std::string WithDefaultExt(std::string_view path, const char* defaultExt) {
  tk::PathSplit parts = tk::SplitPath(path);
  if (parts.ext.empty()) parts.ext = defaultExt;
  return tk::CutText(parts.dir + parts.name + parts.ext);
}

// A bare port number, also written "/2" as the parameter help offers it.
std::string_view BareValue(std::string_view word) {
  return word.starts_with('/') ? word.substr(1) : word;
}

// The apply functions read the matched word's value through OptionText and OptionInt, which are
// not told which word is meant. They must therefore run before the next match.
bool Match(std::string_view name, std::string_view word) { return tk::MatchOption(name, word); }

void ApplyLog(Settings& s) {
  s.logOn = true;
  // LOG without a name keeps the name set so far, by default or by an earlier word; the extension
  // is added in either case.
  if (!tk::OptionText().empty()) s.logFileName = tk::OptionText();
  s.logFileName = WithDefaultExt(s.logFileName, ".CSV");
}

// tagFileGiven keeps the requested name even when the file does not exist, while tagFileName is
// then emptied. Code that needs an existing file has to use tagFileName, and a message about a
// missing one can still name it through tagFileGiven.
void ApplyTagFile(Settings& s) {
  s.tagFileName = WithDefaultExt(tk::OptionText(), ".TAG");
  s.tagFileGiven = s.tagFileName;
  if (!tk::PathExists(s.tagFileName)) s.tagFileName.clear();
}

void ApplyComPort(Settings& s) {
  // Another number leaves the port as it was: COM:3 after COM:2 keeps port 2. This also makes the
  // catch-all last row harmless for words whose number is neither 1 nor 2.
  if (tk::OptionInt() == 1 || tk::OptionInt() == 2) s.comPort = tk::OptionInt();
}

}  // namespace

// The option words in the order they are tested; the first that matches applies. A row
// without a meaning is shown in the help beside the row above it. The empty name matches
// every word: a bare port number.
const std::vector<OptionWord>& OptionWords() {
  // Built at the first call and shared from then on, so the references handed out stay good until
  // the program ends.
  static const std::vector<OptionWord> table = {
      {"?", "", "this parameter help, then the end", "diese Parameterhilfe, dann Ende",
       [](Settings& s) { s.helpRequested = true; }},
      {"/?", "", nullptr, nullptr, [](Settings& s) { s.helpRequested = true; }},
      {"HELP", "", nullptr, nullptr, [](Settings& s) { s.helpRequested = true; }},
      {"CHECKUSER", "", "on/off log ONOFFLOG.CSV with the user's name",
       "Ein/Aus-Log ONOFFLOG.CSV mit dem Namen des Benutzers",
       [](Settings& s) { s.checkUser = true; }},
      {"DEBUG", "", "debug line (ring fill, resynchronisations)",
       "Debugzeile (Puffer, Resynchronisationen)", [](Settings& s) { s.debugMode = true; }},
      {"BANNER", "", "big digits or bars for the marked tags",
       "Großanzeige oder Balken der markierten Tags", [](Settings& s) { s.bannerOn = true; }},
      {"LOG", "[:name]", "data log (default logfile.CSV, extension .CSV)",
       "Datenlog (Vorgabe logfile.CSV, Endung .CSV)", ApplyLog},
      {"LOGFILE", "[:name]", nullptr, nullptr, ApplyLog},
      {"LOGSEC", ":s", "s seconds between two log rows (also turns the log on)",
       "s Sekunden zwischen zwei Logzeilen (schaltet das Log ein)",
       [](Settings& s) {
         s.logOn = true;
         // A negative number still turns the log on but keeps the interval set before; 0 is
         // accepted.
         if (tk::OptionInt() >= 0) s.logSeconds = tk::OptionInt();
       }},
      {"MONO", "", "monochrome display", "monochrome Anzeige",
       [](Settings& s) { s.monoDisplay = true; }},
      {"NOBAR", "", "no bars in the values", "keine Balken bei den Werten",
       [](Settings& s) { s.barsOn = false; }},
      {"TAGFILE", ":name", "tag file of the tags to log and show big (extension .TAG)",
       "Tagfile der zu loggenden und groß gezeigten Tags (Endung .TAG)", ApplyTagFile},
      {"OVERWRITE", "", "overwrite an existing log file without asking",
       "vorhandenes Logfile ohne Frage überschreiben", [](Settings& s) { s.overwriteLog = true; }},
      {"VKRTEST", "", "temperature test of the power stage (ends with exit code 10)",
       "Temperaturtest der Endstufe (endet mit Exit-Code 10)",
       [](Settings& s) { s.testMode = true; }},
      {"NOSOUND", "", "no alarm tones", "keine Alarmtöne", [](Settings& s) { s.noSound = true; }},
      {"PROTFILE", "", "every received byte into Protfile.DAT (and DEBUG)",
       "jedes empfangene Byte nach Protfile.DAT (und DEBUG)",
       [](Settings& s) {
         s.protocolFile = true;
         s.debugMode = true;
       }},
      {"TIME", "", "measure the spare time of the loop (and DEBUG)",
       "Restzeit der Schleife messen (und DEBUG)",
       [](Settings& s) {
         s.timeMode = true;
         s.debugMode = true;
       }},
      {"TIMEOUT", ":yy", "yy seconds before COM1/COM2 switch (0 = none, default 10)",
       "yy Sekunden bis zum Wechsel COM1/COM2 (0 = keiner, Vorgabe 10)",
       [](Settings& s) { s.timeoutMs = static_cast<int32_t>(tk::OptionInt()) * 1000; }},
      {"VIP", "", "the parameter help also lists PROTFILE and CHECKUSER",
       "die Parameterhilfe nennt auch PROTFILE und CHECKUSER",
       [](Settings& s) { s.vipHelp = true; }},
      {"E", "", "English texts", "englische Texte", [](Settings& s) { s.english = true; }},
      {"D", "", "German texts (default)", "deutsche Texte (Vorgabe)",
       [](Settings& s) { s.english = false; }},
      {"COM", ":x", "serial port COMx, x 1 or 2 (default 1)",
       "serielle Schnittstelle COMx, x 1 oder 2 (Vorgabe 1)", ApplyComPort},
      {"PROFILE", ":file", "a link profile from a file (one word per file)",
       "ein Link-Profil aus einer Datei (ein Wort je Datei)",
       [](Settings& s) {
         // Adds to the list where most options replace a value, so files named in the option file
         // and on the command line are all kept, in that order.
         if (!tk::OptionText().empty()) s.profileFiles.push_back(tk::OptionText());
       }},
      {"KM", ":k", "ZTR and KDX: k motor turns per km, 601 to 32766 (default 6000)",
       "ZTR, KDX: k Motorumdrehungen/km, 601 bis 32766 (Vorgabe 6000)",
       [](Settings& s) {
         // Both bounds are excluded: 601 and 32766 are taken, while 600 and 32767 leave the
         // constant unchanged.
         if (tk::OptionInt() > kMinKm && tk::OptionInt() < kMaxKm) s.kmConstant = tk::OptionInt();
       }},
      {"", "x", "the same as COM:x (also /x)", "wie COM:x (auch /x)", ApplyComPort},
  };
  return table;
}

namespace {

// The whole word is upper-cased, its value included, so file names given in options also arrive in
// upper case.
void ApplyLine(Settings& settings, std::string_view line) {
  ApplyOption(settings, tk::UpperStr(line));
}

// Each line counts as one option word; a line is not split at blanks, so two options need two
// lines.
void ApplyFileLines(Settings& settings, host::DosFile& file) {
  std::string line;
  while (file.ReadLine(line)) ApplyLine(settings, line);
  file.Close();
}

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    // Only A to Z change. The bytes of a multi-byte UTF-8 character are all above 0x7F and pass
    // through intact.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The option file's host name beside the program: its base name with ".INI" or ".ini", as
// it is, upper-cased (the DOS form) or lower-cased. Each is tried by name: a start must not
// list the program's folder, which for an installed program is all of /usr/bin.
bool IsRegularFile(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file counts, while a directory with the
  // right name does not.
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FindHostOptionFile(const std::string& dir, const std::string& stem, std::string& path) {
  // DosUpper is applied to CP437 text, hence the conversion there and back. For the stem "Monitor"
  // the names tried are Monitor.INI, Monitor.ini, MONITOR.INI and monitor.ini, and the first that
  // exists wins.
  const std::string upper = host::Cp437ToUtf8(host::DosUpper(host::Utf8ToCp437(stem)));
  const std::string candidates[] = {stem + ".INI", stem + ".ini", upper + ".INI",
                                    LowerAscii(stem) + ".ini"};
  for (const std::string& name : candidates) {
    const std::string candidate = dir + "/" + name;
    if (IsRegularFile(candidate)) {
      path = candidate;
      return true;
    }
  }
  return false;
}

// The file beside the program, "" when there is none.
std::string BesideProgram(const std::string& programHostPath) {
  const size_t slash = programHostPath.rfind('/');
  // A path without a slash means the current directory. For a program directly in the root, such
  // as "/monitor", dir becomes empty here and is replaced by "/" in the search below.
  const std::string dir = slash == std::string::npos ? "." : programHostPath.substr(0, slash);
  std::string stem = programHostPath.substr(slash == std::string::npos ? 0 : slash + 1);
  const size_t dot = stem.rfind('.');
  // Cuts the last extension, "monitor.exe" to "monitor". A dot in first place belongs to the name
  // and stays, as cutting there would leave an empty stem.
  if (dot != std::string::npos && dot > 0) stem.resize(dot);
  std::string path;
  if (stem.empty() || !FindHostOptionFile(dir.empty() ? "/" : dir, stem, path)) return "";
  return path;
}

// An environment variable that holds an absolute path (a relative one counts as unset).
std::string AbsoluteFromEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

}  // namespace

void ApplyOption(Settings& s, std::string_view word) {
  for (const OptionWord& option : OptionWords()) {
    // The slash is dropped only for the nameless row, so "/2" reaches it as "2" while "/?" is
    // still compared whole with its own row.
    const std::string_view tested = option.name.empty() ? BareValue(word) : word;
    if (Match(option.name, tested)) {
      option.apply(s);
      return;
    }
  }
}

std::vector<OptionWordHelp> OptionWordsHelp(bool english) {
  std::vector<OptionWordHelp> lines;
  for (const OptionWord& option : OptionWords()) {
    std::string words = option.name.empty() ? std::string(option.value)
                                            : std::string(option.name) + std::string(option.value);
    const char* meaning = english ? option.english : option.german;
    // A row without a meaning joins the line above it, so the first three rows give one line with
    // the words "?, /?, HELP". The table order therefore also shapes the help.
    if (meaning == nullptr && !lines.empty()) {
      lines.back().words += ", " + words;
    } else {
      lines.push_back({words, meaning ? meaning : ""});
    }
  }
  return lines;
}

void ReadOptionFile(Settings& settings, const std::string& hostPath) {
  if (hostPath.empty()) return;
  host::DosFile file;
  // A file that cannot be opened leaves the settings as they are, without a message.
  if (file.OpenHostRead(hostPath) == host::dos_error::kOk) ApplyFileLines(settings, file);
}

void ReadProgramOptionFile(Settings& settings, const std::string& programHostPath) {
  ReadOptionFile(settings, BesideProgram(programHostPath));
}

std::string UserOptionFile() {
  std::string base = AbsoluteFromEnv("XDG_CONFIG_HOME");
  // Without a usable XDG_CONFIG_HOME the path is built under .config in HOME; when that is unset
  // or relative too, the result is empty and the search skips this place.
  if (base.empty()) {
    const std::string home = AbsoluteFromEnv("HOME");
    if (home.empty()) return "";
    base = home + "/.config";
  }
  return base + "/charger-monitor/monitor.ini";
}

// The first file found is the only one used: beside the program, then the user's, then the
// system's. They are not merged, so a file beside the program hides the other two completely.
std::string FindOptionFile(const std::string& programHostPath, const std::string& userFile,
                           const std::string& systemFile) {
  std::string path = programHostPath.empty() ? "" : BesideProgram(programHostPath);
  if (path.empty() && IsRegularFile(userFile)) path = userFile;
  if (path.empty() && IsRegularFile(systemFile)) path = systemFile;
  return path;
}

std::string StartOptionFile() {
  return FindOptionFile(host::ProgramHostPath(), UserOptionFile(), kSystemOptionFile);
}

void ApplyCommandLine(Settings& settings, int argc, const char* const* argv) {
  // argv[0] is the program itself, so the options start at 1.
  for (int i = 1; i < argc; ++i) {
    ApplyLine(settings, tk::CutText(host::Utf8ToCp437(argv[i])));
  }
}

void ApplyStartOptions(Settings& settings, int argc, const char* const* argv) {
  // The file has to come first for the command line to win: COM:2 in the file and COM:1 as an
  // argument give port 1. A switch that can only be turned on, such as MONO, stays on once the
  // file has set it.
  ReadOptionFile(settings, StartOptionFile());
  ApplyCommandLine(settings, argc, argv);
}

}  // namespace mon
