/*
 * Maps DOS drive letters to host folders named by environment variables and tracks the current
 * drive and a current directory for each drive. All of it lives in one process-wide record, which
 * Loaded() fills on first use. A directory is held twice, as host names for building paths and as
 * the DOS names shown to the program; the latter may be filled in later. The process's own working
 * directory is moved along with the current drive, so a change of drive or directory calls chdir
 * first and updates the record only afterwards.
 */
#include "platform/dos_drives.h"

#include "platform/dos_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "platform/dos_error.h"
#include "platform/dos_names.h"
#include "platform/dos_path.h"

namespace host {

namespace {

// Resolves links so that the root can be compared with what getcwd returns. A folder that does not
// exist is normalized as text instead, without its trailing slash, because PartsBelow expects the
// slash after the root.
std::string CanonicalRoot(const char* value) {
  char buf[PATH_MAX];
  if (realpath(value, buf) != nullptr) return buf;
  std::filesystem::path p = std::filesystem::absolute(value).lexically_normal();
  std::string s = p.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// Empty on failure, which PartsBelow finds inside no root.
std::string WorkingDirectory() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string();
}

// Host names of `path` below `root`, or false when it does not lie inside it.
bool PartsBelow(const std::string& root, const std::string& path, std::vector<std::string>& parts) {
  parts.clear();
  std::string rest;
  // The host root already ends in its slash, so the general test below would look for a second
  // one.
  if (root == "/") {
    if (path.empty() || path.front() != '/') return false;
    rest = path.substr(1);
  } else if (path == root) {
    return true;
  } else if (path.starts_with(root) && path[root.size()] == '/') {
    // The slash required after the root keeps /srv/dos2 out of /srv/dos, while /srv/dos/GAMES/A
    // leaves GAMES/A to be split.
    rest = path.substr(root.size() + 1);
  } else {
    return false;
  }
  size_t start = 0;
  while (start < rest.size()) {
    size_t slash = rest.find('/', start);
    if (slash == std::string::npos) slash = rest.size();
    if (slash > start) parts.push_back(rest.substr(start, slash - start));
    start = slash + 1;
  }
  return true;
}

// Gives exactly one DOS name per host name; DosDirParts relies on the equal counts.
std::vector<std::string> ListedParts(int drive, const std::vector<std::string>& hostParts) {
  std::vector<std::string> dos;
  std::vector<std::string> walked;
  for (const std::string& part : hostParts) {
    // Each name is looked up in its parent folder, so it joins the walked path only afterwards.
    dos.push_back(ListedName(HostPathOf(drive, walked), part));
    walked.push_back(part);
  }
  return dos;
}

void Load(DosDriveState& s) {
  s = DosDriveState{};
  s.loaded = true;
  bool any = false;
  for (int i = 0; i < 26; ++i) {
    std::string var = "DOSDRIVE_";
    var.push_back(static_cast<char>('A' + i));
    const char* value = std::getenv(var.c_str());
    if (value != nullptr && *value != '\0') {
      s.root[i] = CanonicalRoot(value);
      any = true;
    }
  }
  // The default applies only when no variable is set: with just DOSDRIVE_D given, C: stays
  // unmapped.
  if (!any) s.root['C' - 'A'].assign(1, '/');
}

// Starts on the drive whose root encloses the working directory most closely. With C: at / and D:
// at /srv/dos, starting in /srv/dos/GAMES selects D: with GAMES as its directory.
void PickCurrent(DosDriveState& s) {
  std::string cwd = WorkingDirectory();
  int best = -1;
  std::vector<std::string> bestParts, parts;
  for (int i = 0; i < 26; ++i) {
    if (s.root[i].empty() || !IsHostDirectory(s.root[i])) continue;
    if (!PartsBelow(s.root[i], cwd, parts)) continue;
    // Strictly longer, so of two letters with the same root the earlier one wins.
    if (best < 0 || s.root[i].size() > s.root[best].size()) {
      best = i;
      bestParts = parts;
    }
  }
  if (best >= 0) {
    s.current = static_cast<char>('A' + best);
    // Its DOS names wait until something asks for them: start-up reads no folder on the way.
    s.hostDir[best] = bestParts;
    return;
  }
  // No root holds the working directory: take C: if mapped, else the first mapped letter. Load
  // leaves at least one root set, so first is a valid index after the loop.
  int first = s.root['C' - 'A'].empty() ? -1 : 'C' - 'A';
  for (int i = 0; first < 0 && i < 26; ++i) {
    if (!s.root[i].empty()) first = i;
  }
  s.current = static_cast<char>('A' + first);
  // The working directory follows the current drive; a root that is missing leaves it.
  if (chdir(s.root[first].c_str()) != 0) return;
}

DosDriveState& Loaded() {
  DosDriveState& s = TheDosDrives();
  if (!s.loaded) {
    Load(s);
    PickCurrent(s);
  }
  return s;
}

}  // namespace

// The raw record, possibly not loaded yet; Loaded() is the way to get it filled.
DosDriveState& TheDosDrives() {
  static DosDriveState state;
  return state;
}

// Rereads the environment at once and drops every drive's current directory along with the name
// cache and the hooks.
void ResetDosFiles() {
  ResetDosNameCache();
  FileHooks() = DosFileHooks{};
  DosDriveState& s = TheDosDrives();
  Load(s);
  PickCurrent(s);
}

int DriveIndex(char drive) {
  if (drive >= 'a' && drive <= 'z') return drive - 'a';
  if (drive >= 'A' && drive <= 'Z') return drive - 'A';
  return -1;
}

bool DriveMapped(char drive) {
  int i = DriveIndex(drive);
  return i >= 0 && !Loaded().root[i].empty();
}

// Unlike DriveMapped, this asks the host whether the folder is there. A: and B: count as existing
// even when unmapped, though SetCurrentDrive refuses them then.
bool DriveExists(char drive) {
  int i = DriveIndex(drive);
  if (i < 0) return false;
  if (i <= 1) return true;  // floppies: never touched, so no "not ready" can arise
  const std::string& root = Loaded().root[i];
  return !root.empty() && IsHostDirectory(root);
}

std::string DriveRoot(char drive) {
  int i = DriveIndex(drive);
  return i < 0 ? std::string() : Loaded().root[i];
}

char CurrentDrive() { return Loaded().current; }

int SetCurrentDrive(char drive) {
  DosDriveState& s = Loaded();
  int i = DriveIndex(drive);
  if (i < 0 || s.root[i].empty() || !IsHostDirectory(s.root[i])) return dos_error::kInvalidDrive;
  if (chdir(HostPathOf(i, s.hostDir[i]).c_str()) != 0) {
    // The drive's directory went away: DOS would be back at the root.
    if (chdir(s.root[i].c_str()) != 0) return DosErrorFromErrno(errno);
    // Both lists are emptied together, since empty lists stand for the root.
    s.hostDir[i].clear();
    s.dosDir[i].clear();
  }
  s.current = static_cast<char>('A' + i);
  return dos_error::kOk;
}

// Takes an index from 0 to 25, not a letter. Differing counts mean the DOS names were not looked
// up yet. A change to another directory of equal depth would not show here, which is why ChangeDir
// writes both lists.
const std::vector<std::string>& DosDirParts(int drive) {
  DosDriveState& s = Loaded();
  if (s.dosDir[drive].size() != s.hostDir[drive].size())
    s.dosDir[drive] = ListedParts(drive, s.hostDir[drive]);
  return s.dosDir[drive];
}

std::string CurrentDir(char drive) {
  DosDriveState& s = Loaded();
  int i = drive == 0 ? s.current - 'A' : DriveIndex(drive);
  if (i < 0) return {};
  const std::vector<std::string>& dosDir = DosDirParts(i);
  std::string out = std::string(1, static_cast<char>('A' + i)) + ":\\";
  for (size_t k = 0; k < dosDir.size(); ++k) {
    if (k > 0) out += '\\';
    out += dosDir[k];
  }
  return out;
}

int ChangeDir(std::string_view dosPath) {
  DosDriveState& s = Loaded();
  if (dosPath.empty()) return dos_error::kPathNotFound;
  Resolved r = ResolvePath(dosPath, true);
  if (r.error == dos_error::kFileNotFound) return dos_error::kPathNotFound;
  if (!r.Ok()) return r.error;
  if (!IsHostDirectory(r.hostPath)) return dos_error::kPathNotFound;
  // Only the current drive moves the process. For another drive the directory is just recorded,
  // after checking that it could be entered, and SetCurrentDrive goes there later.
  if (r.drive == s.current - 'A') {
    if (chdir(r.hostPath.c_str()) != 0) return DosErrorFromErrno(errno);
  } else if (access(r.hostPath.c_str(), X_OK) != 0) {
    return DosErrorFromErrno(errno);
  }
  s.hostDir[r.drive] = r.parts;
  s.dosDir[r.drive] = ListedParts(r.drive, r.parts);
  return dos_error::kOk;
}

}  // namespace host
