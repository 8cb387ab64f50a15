#include "install/install_help.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "platform/linux_words.h"
#include "platform/program_info.h"

namespace inst {

namespace {

using InstallWord = host::LinuxWord<LinuxWords>;

constexpr InstallWord kInstallWords[] = {
    {"--help", "", "this text", "dieser Text", host::SetFlag<LinuxWords, &LinuxWords::help>},
    {"--version", "", "the program name and version", "Programmname und Version",
     host::SetFlag<LinuxWords, &LinuxWords::version>},
};

constexpr size_t kWordColumn = 14;

struct HelpTexts {
  const char* usageHead;
  const char* summary;  // up to the Linux options
  const char* rest;     // after them
};

constexpr const char* kUsageTail = " [Directory] [D|E] [REPLACE] [UPDATE] [DEINSTALL] [1|2|3|4]\n";

constexpr HelpTexts kEnglish = {
    "Usage: ",
    "Installs the programs of a distribution folder, driven by its INSTALL.INI.\n"
    "\n"
    "Linux options:\n",
    "\n"
    "Words (any case, also with a leading \"/\"):\n"
    "  Directory     a path with a drive or \"\\\" names the distribution folder (the\n"
    "                folder part of it); without one, the installer's own folder\n"
    "  D, E          German (default) or English texts\n"
    "  REPLACE       installs every program that is there already (of any version)\n"
    "  UPDATE        as REPLACE, but replaces older versions only\n"
    "  DEINSTALL, UNINSTALL  removes an installation\n"
    "  1, 2, 3, 4    the COM port proposed for the start batch line\n"
    "  ?, /?, HELP   the usage text of the distribution, on the screen\n"
    "\n"
    "Environment:\n"
    "  DOSDRIVE_A..Z host folder of a DOS drive (without any, C: is /)\n"
    "  DOSPATH       the DOS PATH (default: the host PATH through the drive map)\n"
    "  NO_COLOR      no colours\n"
    "  LANG          German --help when it starts with \"de\" (or LC_MESSAGES)\n"
    "\n"
    "Files:\n"
    "  INSTALL.INI in the distribution folder: what is copied where\n"
    "  the installation directory with the copied programs and data files\n"
    "  the start batch files in a directory of the DOS PATH, or C:\\AUTOEXEC.BAT with\n"
    "  the installation directory in its PATH line (backups C:\\AUTOEXEC.INS and\n"
    "  C:\\AUTOEXEC.$IN)\n"
    "\n"
    "Exit codes:\n"
    "  0   a normal end, or the usage text\n"
    "  1   a directory that cannot be created, or a file that cannot be copied\n"
    "  2   bad use: no terminal on standard input and output\n"
    "  other  the DOS error number of an unexpected file error\n"};

constexpr HelpTexts kGerman = {
    "Aufruf: ",
    "Installiert die Programme eines Distributionsordners nach seiner INSTALL.INI.\n"
    "\n"
    "Linux-Optionen:\n",
    "\n"
    "Wörter (beliebige Schreibweise, auch mit \"/\" davor):\n"
    "  Directory     ein Pfad mit Laufwerk oder \"\\\" nennt den Distributionsordner\n"
    "                (seinen Ordnerteil); ohne ihn der Ordner des Installers\n"
    "  D, E          deutsche (Vorgabe) oder englische Texte\n"
    "  REPLACE       installiert alle Programme, die schon vorhanden sind\n"
    "  UPDATE        wie REPLACE, ersetzt aber nur ältere Versionen\n"
    "  DEINSTALL, UNINSTALL  entfernt eine Installation\n"
    "  1, 2, 3, 4    die COM-Schnittstelle für die Zeile der Startdatei\n"
    "  ?, /?, HELP   der Hilfetext der Distribution, auf dem Bildschirm\n"
    "\n"
    "Umgebung:\n"
    "  DOSDRIVE_A..Z Ordner eines DOS-Laufwerks (ohne jede Angabe ist C: gleich /)\n"
    "  DOSPATH       der DOS-PATH (Vorgabe: der PATH des Systems über die Laufwerke)\n"
    "  NO_COLOR      keine Farben\n"
    "  LANG          deutsche Hilfe, wenn er mit \"de\" beginnt (oder LC_MESSAGES)\n"
    "\n"
    "Dateien:\n"
    "  INSTALL.INI im Distributionsordner: was wohin kopiert wird\n"
    "  das Installationsverzeichnis mit den kopierten Programmen und Daten\n"
    "  die Startdateien in einem Verzeichnis des DOS-PATH, oder C:\\AUTOEXEC.BAT mit\n"
    "  dem Installationsverzeichnis in seiner PATH-Zeile (Sicherungen C:\\AUTOEXEC.INS\n"
    "  und C:\\AUTOEXEC.$IN)\n"
    "\n"
    "Exit-Codes:\n"
    "  0   ein normales Ende, oder der Hilfetext\n"
    "  1   ein Verzeichnis kann nicht angelegt, eine Datei nicht kopiert werden\n"
    "  2   falscher Aufruf: kein Terminal an Standardein- und -ausgabe\n"
    "  andere  die DOS-Fehlernummer eines unerwarteten Dateifehlers\n"};

}  // namespace

LinuxWords SplitLinuxWords(int argc, const char* const* argv) {
  LinuxWords words;
  words.program = host::StartedName(argc > 0 ? argv[0] : nullptr, "install");
  const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  // Other "--" words are told and left out: none may become the distribution directory.
  host::OtherWords other =
      host::ParseLinuxWords(kInstallWords, args, {"--", host::OtherOptions::Drop}, words);
  words.unknown = std::move(other.unknown);
  words.arguments = std::move(other.rest);
  words.error = std::move(other.error);
  return words;
}

std::string InstallHelpText(bool german, std::string_view program) {
  const HelpTexts& t = german ? kGerman : kEnglish;
  return t.usageHead + std::string(program) + kUsageTail + t.summary +
         host::LinuxWordsHelp(kInstallWords, german, kWordColumn) + t.rest;
}

bool InstallerMayRun(const LinuxWords& words, int& exitCode) {
  exitCode = 0;
  if (words.help) {
    std::fputs(InstallHelpText(host::GermanHelp(), words.program).c_str(), stdout);
    return false;
  }
  if (words.version) {
    std::fputs(host::VersionLine("install").c_str(), stdout);
    return false;
  }
  if (!words.error.empty()) {
    std::fprintf(stderr, "install: %s; see install --help\n", words.error.c_str());
    exitCode = host::kUsageExitCode;
    return false;
  }
  for (const std::string& word : words.unknown)
    std::fprintf(stderr, "install: unknown option %s (ignored; see install --help)\n",
                 word.c_str());
  if (host::HasTerminal()) return true;
  std::fputs("install: needs a terminal on standard input and output; see install --help\n",
             stderr);
  exitCode = host::kUsageExitCode;
  return false;
}

}  // namespace inst
