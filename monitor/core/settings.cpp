#include "monitor/core/settings.h"

#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "toolkit/string_helpers.h"

namespace mon {
namespace {

constexpr int kMinKm = 600;      // exclusive bounds of the KM option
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

bool Match(std::string_view name, std::string_view word) { return tk::MatchOption(name, word); }

void ApplyLog(Settings& s) {
  s.logOn = true;
  if (!tk::OptionText().empty()) s.logFileName = tk::OptionText();
  s.logFileName = WithDefaultExt(s.logFileName, ".CSV");
}

void ApplyTagFile(Settings& s) {
  s.tagFileName = WithDefaultExt(tk::OptionText(), ".TAG");
  if (!tk::PathExists(s.tagFileName)) s.tagFileName.clear();
}

void ApplyLine(Settings& settings, std::string_view line) {
  ApplyOption(settings, tk::UpperStr(line));
}

void ApplyFileLines(Settings& settings, host::DosFile& file) {
  std::string line;
  while (file.ReadLine(line)) ApplyLine(settings, line);
  file.Close();
}

// For a program outside every mapped drive: the option file in its host directory, the
// name found as DOS names are (an exact match first, then case-insensitively).
void ReadHostOptionFile(Settings& settings, const std::string& programHostPath) {
  const size_t slash = programHostPath.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : programHostPath.substr(0, slash);
  std::string stem = programHostPath.substr(slash + 1);
  const size_t dot = stem.rfind('.');
  if (dot != std::string::npos && dot > 0) stem.resize(dot);
  if (stem.empty()) return;
  std::string hostName;
  if (!host::LookupHostName(dir, host::Utf8ToCp437(stem) + ".INI", hostName)) return;
  host::DosFile file;
  if (file.OpenHostRead(dir + "/" + hostName) == host::dos_error::kOk) ApplyFileLines(settings, file);
}

}  // namespace

Settings& GetSettings() {
  static Settings settings;
  return settings;
}

void ResetSettings() { GetSettings() = Settings{}; }

void ApplyOption(Settings& s, std::string_view word) {
  if (Match("?", word) || Match("/?", word) || Match("HELP", word)) {
    s.helpRequested = true;
  } else if (Match("CHECKUSER", word)) {
    s.checkUser = true;
  } else if (Match("DEBUG", word)) {
    s.debugMode = true;
  } else if (Match("BANNER", word)) {
    s.bannerOn = true;
  } else if (Match("LOG", word) || Match("LOGFILE", word)) {
    ApplyLog(s);
  } else if (Match("LOGSEC", word)) {
    s.logOn = true;
    if (tk::OptionInt() >= 0) s.logSeconds = tk::OptionInt();
  } else if (Match("MONO", word)) {
    s.monoDisplay = true;
  } else if (Match("NOBAR", word)) {
    s.barsOn = false;
  } else if (Match("TAGFILE", word)) {
    ApplyTagFile(s);
  } else if (Match("OVERWRITE", word)) {
    s.overwriteLog = true;
  } else if (Match("VKRTEST", word)) {
    s.testMode = true;
  } else if (Match("NOSOUND", word)) {
    s.noSound = true;
  } else if (Match("PROTFILE", word)) {
    s.protocolFile = true;
    s.debugMode = true;
  } else if (Match("TIME", word)) {
    s.timeMode = true;
    s.debugMode = true;
  } else if (Match("TIMEOUT", word)) {
    s.timeoutMs = static_cast<int32_t>(tk::OptionInt()) * 1000;
  } else if (Match("VIP", word)) {
    s.vipHelp = true;
  } else if (Match("E", word)) {
    s.english = true;
  } else if (Match("D", word)) {
    s.english = false;
  } else if (Match("COM", word)) {
    if (tk::OptionInt() == 1 || tk::OptionInt() == 2) s.comPort = tk::OptionInt();
  } else if (Match("PROFILE", word)) {
    if (!tk::OptionText().empty()) s.profileFiles.push_back(tk::OptionText());
  } else if (Match("KM", word)) {
    if (tk::OptionInt() > kMinKm && tk::OptionInt() < kMaxKm) s.kmConstant = tk::OptionInt();
  } else if (Match("", BareValue(word))) {
    if (tk::OptionInt() == 1 || tk::OptionInt() == 2) s.comPort = tk::OptionInt();
  }
}

std::string OptionFilePath(std::string_view programPath) {
  const tk::PathSplit parts = tk::SplitPath(programPath);
  if (parts.name.empty()) return "";
  return parts.dir + parts.name + ".INI";
}

void ReadOptionFile(Settings& settings, std::string_view programPath) {
  const std::string path = OptionFilePath(programPath);
  if (path.empty() || !tk::PathExists(path)) return;
  host::DosFile file;
  if (file.OpenRead(path) == host::dos_error::kOk) ApplyFileLines(settings, file);
}

void ReadProgramOptionFile(Settings& settings, const std::string& programHostPath) {
  const std::string dosPath = host::HostToDosPath(programHostPath);
  if (dosPath.empty()) {
    ReadHostOptionFile(settings, programHostPath);
  } else {
    ReadOptionFile(settings, dosPath);
  }
}

void ApplyCommandLine(Settings& settings, int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    ApplyLine(settings, tk::CutText(host::Utf8ToCp437(argv[i])));
  }
}

void ApplyStartOptions(Settings& settings, int argc, const char* const* argv) {
  const std::string programPath = host::ProgramHostPath();
  if (!programPath.empty()) ReadProgramOptionFile(settings, programPath);
  ApplyCommandLine(settings, argc, argv);
}

}  // namespace mon
