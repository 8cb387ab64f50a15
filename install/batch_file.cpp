/*
 * Names, places and writes the one-line batch file that starts an installed program. The steps
 * share the PassState: BatchName must be set before the PATH search, and PassParameters settled
 * before the line is built. An existing batch file in the PATH is replaced where it lies;
 * otherwise the new one goes to the first PATH directory.
 */
#include "install/batch_file.h"

#include "install/install_errors.h"
#include "install/list_items.h"
#include "install/notes.h"
#include "install/target_items.h"
#include "platform/confined_dir.h"
#include "platform/dos_files.h"
#include "toolkit/string_helpers.h"

namespace inst {
namespace {

bool HasWildcard(const std::string& name) { return name.find_first_of("?*") != std::string::npos; }

}  // namespace

bool PassParameters(InstallerState& st) {
  PassState& p = st.pass;
  p.PassParameters = st.options.english || tk::UpperStr(p.LanguageParam) != "D" ||
                     !st.ini.COMCHECK.empty();
  // Plain German defaults need no parameters, unless a batch file of that name is already in the
  // PATH.
  if (!p.PassParameters) {
    FindBatchInPath(p);
    p.PassParameters = p.BatchInPath;
  }
  return p.PassParameters;
}

std::string BatchFileName(InstallerState& st, const std::string& programFile) {
  // The cursor moves on even when the item is then refused for a wildcard, so later programs keep
  // their own list items.
  const std::string item = tk::StripBlanks(NextListItem(st.ini.BATNAME, st.pass.batNameCursor));
  if (!item.empty() && !HasWildcard(item)) return item;
  const size_t dot = programFile.find('.');
  // Cut after the first dot: "PROG.EXE" gives "PROG." and then "PROG.BAT".
  return (dot == std::string::npos ? std::string() : programFile.substr(0, dot + 1)) + "BAT";
}

void FindBatchInPath(PassState& p) {
  p.BatchInPath = false;
  // Trims the shared PathValue itself, so the trailing separators are gone for later callers too.
  while (!p.PathValue.empty() &&
         std::string_view("\t ;").find(p.PathValue.back()) != std::string_view::npos)
    p.PathValue.pop_back();
  int cursor = 1;
  while (!p.BatchInPath && cursor <= static_cast<int>(p.PathValue.size())) {
    const std::string dir = NextDirItem(p.PathValue, cursor);
    if (!dir.empty() && tk::PathExists(dir + p.BatchName)) {
      p.BatchDir = dir;
      p.BatchInPath = true;
    }
  }
}

std::string ProgramFileName(const PassState& p, const std::string& foundName) {
  return HasWildcard(p.ProgramName) ? foundName : p.ProgramName;
}

std::string BatchLine(const InstallerState& st, const std::string& programFile) {
  const PassState& p = st.pass;
  // With port 2 and language E, "C:\APP" and "PROG.EXE" give "@C:\APP\PROG.EXE 2 E %1 ..."; the
  // port appears only when COMCHECK is set.
  std::string line = "@" + p.TargetDir + "\\" + programFile;
  if (p.PassParameters) {
    line += ' ';
    if (!st.ini.COMCHECK.empty()) line += std::to_string(st.options.comPort) + " ";
    line += p.LanguageParam;
  }
  return line + " %1 %2 %3 %4 %5 %6 %7 %8 %9\r\n";
}

void WriteBatchFile(InstallerState& st, const std::string& foundName) {
  PassState& p = st.pass;
  // Searched afresh because BatchName can change with each program file.
  FindBatchInPath(p);
  if (!p.BatchInPath) {
    int cursor = 1;
    p.BatchDir = NextDirItem(p.PathValue, cursor);
  }
  const std::string name = p.BatchDir + p.BatchName;
  const host::PathParts parts = host::SplitPath(p.BatchName);
  host::ConfinedDir dir;
  int rc = dir.Open(p.BatchDir.empty() ? host::CurrentDir() : p.BatchDir);
  if (rc == host::dos_error::kOk) rc = dir.Enter(FoldedDir(parts.dir), false);
  // Tested before rc: a path that leads out only leaves a note and the installation goes on, while
  // other errors end it.
  if (dir.LedOut()) return NoteOutside(st, p.BatchName);
  host::DosFile file;
  if (rc == host::dos_error::kOk) rc = file.CreateReplacingIn(dir, parts.name + parts.ext);
  if (rc != host::dos_error::kOk) CannotCreate(false, rc, st.options.english);
  CheckIo(file.Write(BatchLine(st, ProgramFileName(p, foundName))), name);
  // The new file takes its final name only here, so the success note must come after it.
  CheckIo(file.Commit(), name);
  ShowNote(name + (st.options.english ? " is made. " : " ist erstellt. "));
}

}  // namespace inst
