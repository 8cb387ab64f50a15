#include "install/file_copy.h"

#include "install/batch_file.h"
#include "install/install_errors.h"
#include "install/target_items.h"
#include "platform/confined_dir.h"
#include "platform/dos_files.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "toolkit/string_helpers.h"

namespace inst {
namespace {

std::string WithBackslash(std::string dir) {
  if (dir.empty() || dir.back() != '\\') dir += '\\';
  return dir;
}

size_t WriteBlock(host::DosFile& target, std::string_view block) {
  return target.Write(block) == host::dos_error::kOk ? block.size() : 0;
}

[[noreturn]] void CannotCopy(const std::string& name, bool english) {
  const std::string message = name +
                              (english ? " can not be copied !" : " kann nicht kopiert werden !");
  host::ActiveScreen().Write(message);
  host::ActiveScreen().WriteChar(7);  // the bell, on the screen only
  host::ActiveScreen().WriteLn();
  throw InstallStop{1, message};
}

// Copies one found file into the folder entered; its batch file was written before.
void CopyOne(const CopyDirs& dirs, const host::ConfinedDir& into, const host::SearchRec& found,
             bool english) {
  const std::string sourceName = dirs.source + found.name;
  const std::string targetName = dirs.target + found.name;
  host::DosFile source;
  CheckIo(source.OpenRead(sourceName), sourceName);
  uint32_t stamp = 0;
  CheckIo(source.GetTime(stamp), sourceName);
  host::ActiveScreen().WriteLn(sourceName + " -> " + targetName);
  host::Present();
  // Written beside the target and renamed over it when whole: a failed copy keeps the
  // older file, a read-only one is replaced, and a symlink is replaced, never written through.
  host::DosFile target;
  if (target.CreateReplacingIn(into, found.name) != host::dos_error::kOk)
    CannotCopy(found.name, english);
  CopyBlocks(source, target, targetName);
  // Before Commit: the final flush would undo a stamp set on the closed name too early.
  CheckIo(target.SetTime(stamp), targetName);
  CheckIo(target.Commit(), targetName);
  CheckIo(source.Close(), sourceName);
}

// The folder the files of an item go to, made where missing, reached from the installation
// directory without following a link out of it; false (after the note) when one leads out.
bool EnterTarget(InstallerState& st, const std::string& fileSpec, const CopyDirs& dirs,
                 host::ConfinedDir& into) {
  const std::string base = host::CurrentDir();
  CheckIo(into.Open(base), base);
  if (const int rc = into.Enter(dirs.below, true); rc != host::dos_error::kOk) {
    if (!into.LedOut()) CannotCreate(true, rc, st.options.english);
    NoteOutside(st, fileSpec);
    return false;
  }
  return true;
}

}  // namespace

FileCopy& TheFileCopy() {
  static FileCopy copier;
  return copier;
}

void ResetCopier() { TheFileCopy() = FileCopy{}; }

void CopyBlocks(host::DosFile& source, host::DosFile& target, const std::string& targetName) {
  FileCopy& c = TheFileCopy();
  const BlockWriter& write = c.writer ? c.writer : BlockWriter(WriteBlock);
  size_t got = 0;
  do {
    CheckIo(source.Read(c.buffer.data(), c.buffer.size(), got), source.Name());
    if (write(target, std::string_view(c.buffer.data(), got)) != got) {
      const int code = target.LastError();
      throw IoFailure{code != host::dos_error::kOk ? code : host::dos_error::kDiskWriteError,
                      targetName};
    }
  } while (got == c.buffer.size());
}

CopyDirs CopyDirsOf(const PassState& p, const std::string& fileSpec) {
  const tk::PathSplit src =
      tk::SplitPath(std::string(1, p.SourceDrive) + ":" + p.SourcePath + fileSpec);
  const std::string specDirPart = FoldedDir(tk::SplitPath(fileSpec).dir);
  return CopyDirs{WithBackslash(src.dir.empty() ? host::CurrentDir() : src.dir), src.name + src.ext,
                  WithBackslash(specDirPart.empty() ? host::CurrentDir() : specDirPart),
                  specDirPart};
}

void CopyFileSet(InstallerState& st, const std::string& fileSpec, bool isProgram) {
  const bool english = st.options.english;
  const CopyDirs dirs = CopyDirsOf(st.pass, fileSpec);
  host::DirSearch search;
  host::SearchRec found;
  const uint8_t plainFiles = host::dos_attr::kReadOnly | host::dos_attr::kArchive;
  for (int rc = search.FindFirst(dirs.source + dirs.pattern, plainFiles, found);
       rc == host::dos_error::kOk; rc = search.FindNext(found)) {
    host::ConfinedDir into;
    if (!EnterTarget(st, fileSpec, dirs, into)) return;
    // The same directory however it is written: copying a file onto itself would empty it.
    if (host::ExpandPath(dirs.source) == host::ExpandPath(dirs.target)) {
      host::ActiveScreen().WriteLn(found.name);
      continue;
    }
    if (isProgram) {
      st.pass.BatchName = BatchFileName(st, found.name);
      if (st.pass.MakeBatch && !RefuseItem(st, st.pass.BatchName)) WriteBatchFile(st, found.name);
    }
    CopyOne(dirs, into, found, english);
  }
}

}  // namespace inst
