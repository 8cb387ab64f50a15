/*
 * Translates DOS paths to host paths and back through the drive map. A DOS path is parsed into
 * drive, root flag and components, then walked one component at a time from the drive's root or
 * current directory, with LookupHostName finding the host entry for each. ResolvePath returns the
 * host side of that walk and can fail, while ExpandPath returns the DOS side and falls back to
 * upper-casing. HostToDosPath goes the other way, picking a drive root and naming each component
 * with ListedName.
 */
#include "platform/dos_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "platform/cp437.h"
#include "platform/dos_drives.h"
#include "platform/dos_error.h"
#include "platform/dos_names.h"

namespace host {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The parts are the raw CP437 components, with "." and ".." still among them. "C:X" has a drive
// but is not absolute, so it starts from that drive's own current directory.
struct ParsedPath {
  int drive = -1;  // -1: the current drive
  bool absolute = false;
  std::vector<std::string> parts;
};

ParsedPath ParseDosPath(std::string_view path) {
  ParsedPath p;
  if (path.size() >= 2 && path[1] == ':' && DriveIndex(path[0]) >= 0) {
    p.drive = DriveIndex(path[0]);
    path.remove_prefix(2);
  }
  p.absolute = !path.empty() && IsSeparator(path.front());
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    // Empty pieces are skipped, so doubled and trailing separators make no difference: "\A\\B\"
    // gives A and B.
    if (end > start) p.parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return p;
}

bool EntryExists(const std::string& hostPath) {
  struct stat st {};
  // lstat lets a dangling symlink count as existing.
  return lstat(hostPath.c_str(), &st) == 0;
}

int EffectiveDrive(const ParsedPath& p) { return p.drive >= 0 ? p.drive : CurrentDrive() - 'A'; }

}  // namespace

// The drive is an index, 0 for A, and must be valid for the root table. Without parts the result
// is the root itself.
std::string HostPathOf(int drive, const std::vector<std::string>& parts) {
  std::string path = TheDosDrives().root[drive];
  for (const std::string& part : parts) path = JoinHost(path, part);
  return path;
}

bool LookupHostName(const std::string& hostDir, std::string_view dosName, std::string& hostName) {
  std::string utf8 = Cp437ToUtf8(dosName);
  // This direct check comes before the listing, so an exactly typed name costs no directory read
  // and wins over an entry listed under that name.
  if (EntryExists(JoinHost(hostDir, utf8))) {
    hostName = utf8;
    return true;
  }
  std::shared_ptr<const DirNames> names = DirectoryNames(hostDir);
  if (names == nullptr) return false;
  std::string upper = DosUpper(dosName);
  for (size_t i = 0; i < names->host.size(); ++i) {
    if (names->dos[i] == upper) {
      hostName = names->host[i];
      return true;
    }
  }
  // Long host names typed in another case.
  for (const std::string& name : names->host) {
    std::string cp = Utf8ToCp437(name);
    // The round trip rules out names that CP437 cannot hold, whose converted text might match by
    // accident. If several names differ only in case, the first in sorted order is taken.
    if (DosUpper(cp) == upper && Cp437ToUtf8(cp) == name) {
      hostName = name;
      return true;
    }
  }
  return false;
}

std::string ListedName(const std::string& hostDir, const std::string& hostName) {
  // A valid 8.3 name in upper case claims its own form in every folder: nothing to read.
  const std::string cp = Utf8ToCp437(hostName);
  // "README.TXT" returns here, but "readme.txt" needs the listing, since an upper-case twin may
  // already hold that form.
  if (IsValid83(cp) && DosUpper(cp) == cp && Cp437ToUtf8(cp) == hostName) return cp;
  if (std::shared_ptr<const DirNames> names = DirectoryNames(hostDir)) {
    for (size_t i = 0; i < names->host.size(); ++i) {
      if (names->host[i] == hostName) return names->dos[i];
    }
  }
  // Reached when the entry is not in the listing or the directory cannot be read.
  return DosUpper(cp);
}

Resolved ResolvePath(std::string_view dosPath, bool mustExist) {
  Resolved r;
  ParsedPath p = ParseDosPath(dosPath);
  int drive = EffectiveDrive(p);
  const DosDriveState& s = TheDosDrives();
  if (!DriveMapped(static_cast<char>('A' + drive)) || !IsHostDirectory(s.root[drive])) {
    r.error = dos_error::kInvalidDrive;
    return r;
  }
  // The walk collects host names, not DOS names; the drive's current directory is stored in the
  // same form.
  std::vector<std::string> parts = p.absolute ? std::vector<std::string>{} : s.hostDir[drive];
  for (size_t i = 0; i < p.parts.size(); ++i) {
    const std::string& part = p.parts[i];
    bool last = i + 1 == p.parts.size();
    if (part == ".") continue;
    if (part == "..") {
      // ".." at the root stays there. It removes the last name from the list, so after a symlink
      // it leads back to the directory holding the link.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    std::string dir = HostPathOf(drive, parts);
    std::string hostName;
    // Host calls end a string at a NUL and would look up a shortened name.
    if (part.find('\0') != std::string::npos) {
      r.error = dos_error::kPathNotFound;
      return r;
    }
    if (LookupHostName(dir, part, hostName)) {
      parts.push_back(hostName);
      // Every component but the last written one must be a directory, so "FILE.TXT\." fails with
      // path not found.
      if (!last && !IsHostDirectory(HostPathOf(drive, parts))) {
        r.error = dos_error::kPathNotFound;
        return r;
      }
      continue;
    }
    if (!last) {
      r.error = dos_error::kPathNotFound;
      return r;
    }
    if (mustExist) {
      r.error = dos_error::kFileNotFound;
      return r;
    }
    // DOS makes no entry with a wildcard in its name.
    if (HasWildcards(part)) {
      r.error = dos_error::kPathNotFound;
      return r;
    }
    // With mustExist false, "\DATA\new.txt" on a host folder "Data" gives "Data/new.txt" below the
    // root.
    parts.push_back(Cp437ToUtf8(part));  // new entries get the name as written
  }
  r.drive = drive;
  r.hostPath = HostPathOf(drive, parts);
  r.parts = std::move(parts);
  return r;
}

std::string ExpandPath(std::string_view dosPath) {
  ParsedPath p = ParseDosPath(dosPath);
  int drive = EffectiveDrive(p);
  const DosDriveState& s = TheDosDrives();
  bool onHost = DriveMapped(static_cast<char>('A' + drive));
  // Two parallel walks: host names to look things up in, DOS names for the result.
  std::vector<std::string> hostParts, dosParts;
  if (!p.absolute) {
    hostParts = s.hostDir[drive];
    dosParts = DosDirParts(drive);
  }
  for (const std::string& part : p.parts) {
    if (part == ".") continue;
    if (part == "..") {
      if (!dosParts.empty()) dosParts.pop_back();
      if (onHost && !hostParts.empty()) hostParts.pop_back();
      continue;
    }
    std::string hostName;
    std::string dir = onHost ? HostPathOf(drive, hostParts) : std::string();
    if (onHost && LookupHostName(dir, part, hostName)) {
      dosParts.push_back(ListedName(dir, hostName));
      hostParts.push_back(hostName);
    } else {
      // Below a missing entry nothing can be looked up any more.
      onHost = false;
      dosParts.push_back(DosUpper(part));
    }
  }
  std::string out = std::string(1, static_cast<char>('A' + drive)) + ":\\";
  for (size_t i = 0; i < dosParts.size(); ++i) {
    if (i > 0) out += '\\';
    out += dosParts[i];
  }
  return out;
}

// The three pieces joined give the input back: "C:\A.B\X.TAR.GZ" splits into "C:\A.B\", "X.TAR"
// and ".GZ". A name like ".RC" is all extension.
PathParts SplitPath(std::string_view dosPath) {
  PathParts parts;
  size_t cut = dosPath.find_last_of("\\/:");
  size_t nameStart = cut == std::string_view::npos ? 0 : cut + 1;
  parts.dir = std::string(dosPath.substr(0, nameStart));
  std::string_view rest = dosPath.substr(nameStart);
  size_t dot = rest.rfind('.');
  if (rest == "." || rest == ".." || dot == std::string_view::npos) {
    parts.name = std::string(rest);
  } else {
    parts.name = std::string(rest.substr(0, dot));
    parts.ext = std::string(rest.substr(dot));
  }
  return parts;
}

std::string HostToDosPath(const std::string& hostPath) {
  std::filesystem::path abs = hostPath;
  if (abs.is_relative()) {
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof buf) == nullptr) return {};
    abs = std::filesystem::path(buf) / abs;
  }
  // Folds "." and ".." by text alone; symlinks are not resolved.
  std::string normal = abs.lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  const DosDriveState& s = TheDosDrives();
  CurrentDrive();  // loads the map
  int best = -1;
  for (int i = 0; i < 26; ++i) {
    const std::string& root = s.root[i];
    if (root.empty()) continue;
    // The slash after the root keeps "/data2" out of a drive rooted at "/data". The comparison
    // relies on roots having no trailing slash, apart from "/" itself.
    bool inside = root == "/" || normal == root ||
                  (normal.starts_with(root) && normal[root.size()] == '/');
    // The longest root wins, so a drive on "/data/in" is preferred to one on "/data" for files
    // below it. Equal roots go to the lower letter.
    if (inside && (best < 0 || root.size() > s.root[best].size())) best = i;
  }
  if (best < 0) return {};
  std::string rest = s.root[best] == "/" ? normal.substr(1) : normal.substr(s.root[best].size());
  std::string out = std::string(1, static_cast<char>('A' + best)) + ":";
  std::vector<std::string> walked;
  size_t start = 0;
  bool any = false;
  while (start < rest.size()) {
    size_t slash = rest.find('/', start);
    if (slash == std::string::npos) slash = rest.size();
    if (slash > start) {
      std::string part = rest.substr(start, slash - start);
      // The listing is looked up by the host names walked so far, so the part is added to them
      // only afterwards.
      out += "\\" + ListedName(HostPathOf(best, walked), part);
      walked.push_back(part);
      any = true;
    }
    start = slash + 1;
  }
  // A drive root has no components and still needs its backslash, as in "C:\".
  if (!any) out += "\\";
  return out;
}

}  // namespace host
