#include "install/installer.h"

#include "install/batch_file.h"
#include "install/command_line.h"
#include "install/ini_file.h"
#include "install/install_dialog.h"
#include "install/install_errors.h"
#include "install/install_files.h"
#include "install/install_help.h"
#include "install/list_items.h"
#include "install/notes.h"
#include "install/target_items.h"
#include "install/usage_text.h"
#include "install/version_search.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "platform/exit_hooks.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "toolkit/hot_zones.h"
#include "toolkit/mouse.h"
#include "toolkit/string_helpers.h"
#include "toolkit/window_manager.h"

namespace inst {
namespace {

constexpr uint8_t kWindowColour = 0x17;  // light grey on blue
constexpr uint8_t kWindowFlags = tk::ClearOnOpen | tk::SaveUnder | tk::Framed;

bool HasDrive(const std::string& path) { return path.size() >= 2 && path[1] == ':'; }

std::string ListItem(const std::string& list, int number) {
  int cursor = 1;
  std::string item;
  // Items are reached by walking from the front, with number counting from 1; 0 would give an
  // empty string.
  for (int i = 0; i < number; ++i) item = NextListItem(list, cursor);
  return item;
}

void MakeDistributionCurrent(const std::string& dir) {
  // In DOS, changing the directory does not change the drive, so "D:\DIST" needs its drive made
  // current as well.
  if (HasDrive(dir)) MakeDriveCurrent(dir[0]);
  MakeDirCurrent(dir);
}

// The first entry that a wildcard program name stands for.
std::string ResolveProgramName(const InstallerState& st, const std::string& name) {
  if (name.find_first_of("?*") == std::string::npos) return name;
  host::DirSearch search;
  host::SearchRec rec;
  if (search.FindFirst(st.run.SourceDir + "\\" + name, host::dos_attr::kDirectory, rec) ==
      host::dos_error::kOk)
    return rec.name;
  return name;
}

// PROGDIR "\PATH" proposes PATH on every drive; "X:\PATH" proposes drive X.
void TakeProposedDir(InstallerState& st) {
  std::string dir = st.ini.PROGDIR;
  // "\APP" becomes ":\APP", which has no drive, so TargetDrive keeps the 'C' from ReadSection.
  // "D:\APP" sets the drive to 'D' and loses its letter. Both leave ":\APP" in OldDir, ready for a
  // drive letter in front.
  if (dir.starts_with("\\")) dir = ":" + dir;
  if (HasDrive(dir)) {
    st.pass.TargetDrive = tk::UpperChar(static_cast<uint8_t>(dir[0]));
    dir.erase(0, 1);
  }
  st.pass.OldDir = dir;
}

void ReadSection(InstallerState& st) {
  PassState& p = st.pass;
  // The default must be set before TakeProposedDir, which replaces it only when PROGDIR names a
  // drive.
  p.TargetDrive = 'C';
  ReadIniSection(st, st.run.SourceDir + "\\INSTALL.INI");
  p.ProgramName = ResolveProgramName(st, tk::StripBlanks(ListItem(st.ini.PROGNAME, 1)));
  p.Title = ListItem(st.ini.TITEL, st.options.english ? 2 : 1);
  if (p.Title.empty()) p.Title = p.ProgramName;
  p.batNameCursor = 1;
  p.BatchName = BatchFileName(st, p.ProgramName);
  TakeProposedDir(st);
}

void ReturnToDistribution(InstallerState& st) {
  PassState& p = st.pass;
  if (!st.run.SourceDir.empty()) MakeDistributionCurrent(st.run.SourceDir);
  const std::string current = host::CurrentDir();
  p.SourceDrive = static_cast<char>(tk::UpperChar(static_cast<uint8_t>(current[0])));
  // "C:\DIST" is split into drive 'C' and path "\DIST\", and a root gives just "\". InstallFiles
  // relies on the closing backslash when it appends a ".".
  p.SourcePath = HasDrive(current) ? current.substr(2) : current;
  if (p.SourcePath.empty() || p.SourcePath.back() != '\\') p.SourcePath += '\\';
}

void OpenInstallWindow() {
  tk::DefineWindow(1, {.X1 = 1,
                       .Y1 = 1,
                       .X2 = 80,
                       .Y2 = 25,
                       .Colour = kWindowColour,
                       .Frame = tk::kSingleFrame,
                       .FrameAttr = kWindowColour,
                       .Title = "Installation Version 3.09",
                       .TitleAttr = kWindowColour,
                       .TitleAlign = tk::kAlignCentre,
                       .FooterAttr = kWindowColour,
                       .FooterAlign = tk::kAlignCentre,
                       .Flags = kWindowFlags});
  tk::OpenWindow(1);
}

void CloseInstallWindow() {
  tk::CloseWindow(1);
  tk::DeleteWindow(1);
  tk::SelectWindow(0);
}

void SetLanguageParam(InstallerState& st) {
  std::string param = ListItem(st.ini.SPRPARAM, 1);
  if (st.options.english) {
    // A list with a single entry thus serves both languages.
    if (std::string second = ListItem(st.ini.SPRPARAM, 2); !second.empty()) param = second;
  }
  st.pass.LanguageParam = param;
}

// What the dialog's 76 characters cut off the proposed directory, and what they leave.
struct ProposalCut {
  std::string lost;
  std::string kept;
};

ProposalCut CutOfProposal(const PassState& p) {
  char drive = p.TargetDrive;
  return {TargetDirLeftOut(p.TargetDir), NormaliseTargetDir(p.TargetDir, drive)};
}

// Named when the user kept the cut directory; one chosen instead has lost nothing.
void NoteLongTargetDir(InstallerState& st, const ProposalCut& cut) {
  if (cut.lost.empty() || st.pass.TargetDir != cut.kept) return;
  const char* why = st.options.english
                        ? " left out: the installation directory is longer than 76 characters."
                        : " weggelassen: das Installationsdirectory ist l\x84nger als 76 Zeichen.";
  NoteLeftOut(st, Shown(cut.lost) + why);
}

}  // namespace

void StartInstaller(InstallerState& st, const std::vector<std::string>& arguments) {
  ParseCommandLine(st.options, arguments);
  st.run.ProgramPath = host::ProgramDosPath();
  st.run.StartDir = DistributionDir(st.options.sourceArg, st.run.ProgramPath);
  MakeDistributionCurrent(st.run.StartDir);
  // Reading the directory back after the change turns a relative argument into a full path.
  st.run.SourceDir = host::CurrentDir();
  // A root "C:\" becomes "C:", so that appending "\INSTALL.INI" puts exactly one backslash between
  // the parts.
  if (st.run.SourceDir.ends_with('\\')) st.run.SourceDir.pop_back();
  tk::InitZones(st.run.ZoneList);
  st.run.LastDrive = 'C';
  // The loop does not stop at a gap: with only C and E present, LastDrive ends as 'E'.
  for (char c = 'C'; c <= 'Z'; ++c)
    if (tk::DriveExists(c)) st.run.LastDrive = c;
}

bool RunPass(InstallerState& st) {
  ResetPass(st);
  if (HasDrive(st.run.ProgramPath)) MakeDriveCurrent(st.run.ProgramPath[0]);
  ReadSection(st);
  // The distribution directory as an absolute path: a relative start argument would no
  // longer name it once another directory is current.
  ReturnToDistribution(st);
  PassState& p = st.pass;
  p.PathValue = host::DosPathVariable();
  if (st.options.help) {
    WriteUsage(st.options.english, p.Title);
    return false;
  }
  OpenInstallWindow();
  ShowHeldNotes(st);
  SearchOldVersion(st);
  p.TargetDir = tk::UpperStr(std::string(1, p.TargetDrive) + p.OldDir);
  const ProposalCut cut = CutOfProposal(p);
  SetLanguageParam(st);
  PassParameters(st);
  uint16_t key = host::TerminationRequested() ? kKeyEsc : RunInstallDialog(st);
  if (host::TerminationRequested()) key = kKeyEsc;
  if (key != kKeyEsc) NoteLongTargetDir(st, cut);
  if (key != kKeyEsc && !RefuseBadName(st, p.TargetDir)) InstallFiles(st, key);
  CloseInstallWindow();
  MakeDistributionCurrent(st.run.SourceDir);
  return true;
}

int RunInstaller(InstallerState& st, const std::vector<std::string>& arguments) {
  host::ActiveScreen().WriteLn();
  StartInstaller(st, arguments);
  do {
    if (!RunPass(st)) return 0;
  } while (st.run.RestartSeen && !host::TerminationRequested());
  host::Screen& scr = host::ActiveScreen();
  if (st.pass.AdaptPath) {
    scr.WriteLn(std::string(st.options.english ? "Your old AUTOEXEC.BAT now is told "
                                               : "Ihr altes AUTOEXEC.BAT heisst jetzt ") +
                "C:\\AUTOEXEC.INS");
  }
  tk::FreeZones(st.run.ZoneList);
  scr.WriteLn();
  return st.run.refusedItems.empty() ? 0 : 1;
}

int InstallMain(int argc, char** argv) {
  const LinuxWords words = SplitLinuxWords(argc, argv);
  int exitCode = 0;
  if (!InstallerMayRun(words, exitCode)) return exitCode;
  // The terminal is started only after InstallerMayRun has found one, and before the windows and
  // the mouse are set up.
  host::TerminalStart();
  tk::InitWindows();
  tk::MouseInit();
  std::vector<std::string> arguments;
  // The help texts and Linux words are UTF-8, while the installer's own strings use code page 437,
  // so the arguments are converted once here.
  for (const std::string& word : words.arguments) arguments.push_back(host::Utf8ToCp437(word));
  try {
    const int code = RunInstaller(TheInstaller(), arguments);
    for (const std::string& note : TheInstaller().run.refusedItems) host::StderrMessage(note);
    return code;
  } catch (const IoFailure& failure) {
    host::IoErrorReport(failure.code, failure.file);
  } catch (const InstallStop& stop) {
    // The message is already on the installer's screen; this repeats it on stderr before leaving
    // with the code it carries.
    host::StderrMessage(stop.message);
    return stop.code;
  }
}

}  // namespace inst
