#include "install/install_files.h"

#include "install/autoexec.h"
#include "install/file_copy.h"
#include "install/force_dirs.h"
#include "install/install_errors.h"
#include "install/list_items.h"
#include "install/setup_mode.h"
#include "install/target_items.h"
#include "platform/dos_files.h"
#include "platform/exit_hooks.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "platform/wait.h"
#include "toolkit/input_events.h"

namespace inst {
namespace {

constexpr int kLineWaitMillis = 1000;

// Waits until a line is entered; typed characters are echoed. Ends early when the input
// can never come (no keys) or the program is asked to end.
void WaitForLine() {
  host::Screen& scr = host::ActiveScreen();
  for (;;) {
    if (host::TerminationRequested() || tk::QuitRequested()) return;
    const uint16_t key = tk::NextKey();
    if (key == '\r') return;
    if (key >= ' ' && key < 256) scr.WriteChar(static_cast<uint8_t>(key));
    // Only key 0, when nothing is pending, goes on to the wait; after a real key the loop looks
    // for the next one at once.
    if (key != 0) continue;
    if (!host::TerminalInputMayArrive()) return;
    host::WaitForInput(kLineWaitMillis);
  }
}

std::string WithoutBackslash(std::string item) {
  if (!item.empty() && item.back() == '\\') item.pop_back();
  return item;
}

void CopyPrograms(InstallerState& st) {
  PassState& p = st.pass;
  const std::string& list = st.ini.PROGNAME;
  p.progNameCursor = 1;
  p.batNameCursor = 1;
  do {
    p.ProgramName = WithoutBackslash(NextDirItem(list, p.progNameCursor));
    if (!p.ProgramName.empty() && !RefuseItem(st, p.ProgramName))
      CopyFileSet(st, p.ProgramName, true);
  } while (p.progNameCursor <= static_cast<int>(list.size()));
}

void CopyFurtherFiles(InstallerState& st) {
  const std::string& list = st.ini.COPYFILES;
  int cursor = 1;
  while (cursor <= static_cast<int>(list.size())) {
    const std::string item = WithoutBackslash(NextDirItem(list, cursor));
    if (!item.empty() && !RefuseItem(st, item)) CopyFileSet(st, item, false);
  }
}

}  // namespace

void InstallFiles(InstallerState& st, uint16_t actionKey) {
  PassState& p = st.pass;
  host::Screen& scr = host::ActiveScreen();
  scr.ClrScr();
  ChooseSetupMode(st, actionKey);
  MakeDriveCurrent(p.TargetDrive);
  MakeDirCurrent("\\");
  if (st.options.deinstall) {
    scr.GotoXY(2, 23);
    scr.WriteLn(
        "Deinstallation nocht nicht implementiert, RETURN dr\x81"
        "cken !");
    WaitForLine();
    return;
  }
  ForceDirs(p.TargetDir, st.options.english);
  if (p.AdaptPath) AdaptAutoexec(st);
  MakeDriveCurrent(p.SourceDrive);
  MakeDirCurrent(p.SourcePath + ".");
  MakeDriveCurrent(p.TargetDrive);
  MakeDirCurrent(p.TargetDir);
  CopyPrograms(st);
  CopyFurtherFiles(st);
  host::SetCurrentDrive(p.SourceDrive);
  host::ChangeDir(p.SourcePath);
  MakeDriveCurrent(p.SourceDrive);
  scr.WriteLn();
  ClosingHints(st);
  scr.WriteLn();
}

}  // namespace inst
