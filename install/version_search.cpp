#include "install/version_search.h"

#include <vector>

#include "platform/dos_files.h"
#include "platform/exit_hooks.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "toolkit/input_events.h"
#include "toolkit/string_helpers.h"

namespace inst {
namespace {

// The widest path the status line shows; longer ones keep their end, so the line never
// wraps in window 1.
constexpr size_t kStatusPathWidth = 72;

void WriteStatusLine(const std::string& where) {
  host::Screen& scr = host::ActiveScreen();
  scr.Write(std::string(73, ' '));
  scr.WriteChar('\r');
  scr.WriteChar(' ');
  scr.Write(where.size() > kStatusPathWidth ? where.substr(where.size() - kStatusPathWidth)
                                            : where);
  scr.WriteChar('\r');
  host::Present();  // a long search shows where it is
}

// F10, Ctrl-C or a termination request stop a long search; the dialog then sees the F10.
bool SearchAborted() { return host::TerminationRequested() || tk::QuitRequested(); }

// The first entry of the pattern, files and directories; false when there is none.
bool FirstEntry(const std::string& pattern, host::SearchRec& rec) {
  host::DirSearch search;
  return search.FindFirst(pattern, host::dos_attr::kDirectory, rec) == host::dos_error::kOk;
}

}  // namespace

void TryOldVersionAt(InstallerState& st, char drive, const std::string& dir) {
  if (tk::PathExists(std::string(1, drive) + dir + "\\" + st.pass.ProgramName)) {
    st.pass.TargetDrive = drive;
    st.pass.OldVersionFound = true;
    st.pass.OldDir = dir;
  }
}

void SearchTree(InstallerState& st, char drive, const std::string& dir) {
  const std::string here = std::string(1, drive) + dir;
  if (host::ChangeDir(here) == host::dos_error::kOk) {
    // Listed before descending: the walk changes the current directory.
    std::vector<host::SearchRec> subdirs;
    host::DirSearch search;
    host::SearchRec rec;
    for (int rc = search.FindFirst(here + "\\*.*", host::dos_attr::kDirectory, rec);
         rc == host::dos_error::kOk; rc = search.FindNext(rec)) {
      if (host::TreeWalkMayEnter(rec)) subdirs.push_back(rec);
    }
    WriteStatusLine(here);
    for (const host::SearchRec& sub : subdirs) {
      if (st.pass.OldVersionFound || SearchAborted()) break;
      const std::string below = dir + "\\" + sub.name;
      TryOldVersionAt(st, drive, below);
      if (!st.pass.OldVersionFound) SearchTree(st, drive, below);
    }
  }
  host::ChangeDir(here);
}

void SearchOldVersion(InstallerState& st) {
  PassState& p = st.pass;
  for (char c = 'C'; c <= st.run.LastDrive && !p.OldVersionFound; ++c)
    TryOldVersionAt(st, c, p.OldDir);
  if (p.OldVersionFound) return;
  host::Screen& scr = host::ActiveScreen();
  scr.WriteLn();
  scr.WriteLn(st.options.english ? " Just a moment please, I'm searching for an old Version."
                                 : " Einen Moment bitte, ich suche nach einer alten Version.");
  for (char c = 'C'; c <= st.run.LastDrive && !p.OldVersionFound; ++c) {
    if (SearchAborted()) break;
    if (host::SetCurrentDrive(c) != host::dos_error::kOk) continue;
    if (host::ChangeDir(std::string(1, c) + ":\\") != host::dos_error::kOk) continue;
    SearchTree(st, c, ":");
  }
}

uint16_t ReplaceDecision(const InstallerState& st) {
  const PassState& p = st.pass;
  const std::string installed = p.TargetDir + "\\" + p.ProgramName;
  if (!tk::PathExists(installed) || p.TargetDir == st.run.SourceDir) return kKeyEsc;
  host::SearchRec source, target;
  const int32_t s = FirstEntry(st.run.SourceDir + "\\" + p.ProgramName, source)
                        ? static_cast<int32_t>(source.time)
                        : 0;
  const int32_t t = FirstEntry(installed, target) ? static_cast<int32_t>(target.time) : 0;
  if (t == 0) return kKeyEsc;
  const bool differs = !st.options.update || t < s || (t == s && source.size != target.size);
  return differs ? kKeyFiles : kKeyEsc;
}

}  // namespace inst
