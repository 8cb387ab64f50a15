/*
 * Rewrites the start-up file by moving it aside, then copying it line by line into a new file
 * while AdaptPathLine edits the first PATH line. The done flag passes from line to line, so later
 * PATH lines stay as they are.
 */
#include "install/autoexec.h"

#include <cstddef>

#include "install/install_errors.h"
#include "platform/dos_files.h"
#include "toolkit/string_helpers.h"

namespace inst {
namespace {

// Lines are kept whole however long they are: the start-up file must not lose text.
constexpr size_t kWholeLine = static_cast<size_t>(-1);

const std::string kAutoexecName(kAutoexec);
const std::string kBackupName(kAutoexecBackup);
const std::string kTempName(kAutoexecTemp);

// Moves the start-up file aside and returns the name that holds the old text.
std::string MoveAutoexecAside(bool rewrittenBefore) {
  // From the second rewrite on, the current file goes to the temporary name, because the backup
  // already holds the text from before the run's first change.
  if (rewrittenBefore) {
    CheckIo(host::RenameFile(kAutoexecName, kTempName), kAutoexecName);
    return kTempName;
  }
  if (host::FileExists(kBackupName)) CheckIo(host::EraseFile(kBackupName), kBackupName);
  CheckIo(host::RenameFile(kAutoexecName, kBackupName), kAutoexecName);
  return kBackupName;
}

}  // namespace

std::string AdaptPathLine(const std::string& line, const std::string& targetDir, bool& done) {
  const std::string upper = tk::UpperStr(line);
  if (done || !(upper.starts_with("PATH") || upper.starts_with("SET PATH"))) return line;
  std::string changed = line;
  // The closing semicolon lets the last directory match the search too: "PATH C:\DOS" gains
  // ";C:\VKR", while "PATH C:\VKR" gains only the semicolon.
  if (changed.empty() || changed.back() != ';') changed += ';';
  if (tk::UpperStr(changed).find(targetDir + ";") == std::string::npos) changed += targetDir;
  done = true;
  return changed;
}

void AdaptAutoexec(InstallerState& st) {
  const bool rewrittenBefore = st.run.AutoexecRewritten;
  const std::string oldName = MoveAutoexecAside(rewrittenBefore);
  host::DosFile oldText;
  CheckIo(oldText.OpenRead(oldName), oldName);
  host::DosFile newText;
  CheckIo(newText.CreateReplacing(kAutoexecName), kAutoexecName);
  bool done = false;
  std::string line;
  while (oldText.ReadLine(line, kWholeLine)) {
    CheckIo(newText.Write(AdaptPathLine(line, st.pass.TargetDir, done) + "\r\n"), kAutoexecName);
  }
  // ReadLine also stops on an error, so this must come before Commit, or a half-read file would
  // replace the start-up file.
  CheckIo(oldText.LastError(), oldName);
  CheckIo(newText.Commit(), kAutoexecName);
  CheckIo(oldText.Close(), oldName);
  if (rewrittenBefore) CheckIo(host::EraseFile(kTempName), kTempName);
  st.run.AutoexecRewritten = true;
}

}  // namespace inst
