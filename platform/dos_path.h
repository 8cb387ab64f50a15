#pragma once
#include <string>
#include <string_view>
#include <vector>

// DOS paths on the host: "\" (or "/") separators, an optional drive "X:", CP437 names.
// Each component resolves case-insensitively (an exact match first), and an 8.3 alias
// (NAME~HHH.EXT) opens the host entry it stands for. Host paths are never cut to DOS lengths.
namespace host {

// Full DOS path: drive, "\" from the root, "." and ".." folded, upper-cased as listed.
std::string ExpandPath(std::string_view dosPath);
// Split as DOS does: dir (with trailing "\" or "X:"), name, ext (with its dot).
struct PathParts {
  std::string dir, name, ext;
};
PathParts SplitPath(std::string_view dosPath);

// Host path of an existing entry, or of a new last component (mustExist false) in an
// existing directory. error is 0, 2 (file), 3 (path; also a new name with a wildcard) or
// 15 (drive).
struct Resolved {
  std::string hostPath;
  int error = 0;
  bool Ok() const { return error == 0; }
  // Filled on success: the drive and the host names below its root.
  int drive = -1;
  std::vector<std::string> parts;
};
Resolved ResolvePath(std::string_view dosPath, bool mustExist = true);
// The DOS path of a host path through the drive map; "" when it lies outside every drive.
std::string HostToDosPath(const std::string& hostPath);

// The host name in `hostDir` that a DOS name opens: the exact name, else the entry listed
// under that name, else a case-insensitive match. False when there is none.
bool LookupHostName(const std::string& hostDir, std::string_view dosName, std::string& hostName);
// The DOS name under which a host entry of `hostDir` is listed.
std::string ListedName(const std::string& hostDir, const std::string& hostName);
// The host directory of a drive root and names below it.
std::string HostPathOf(int drive, const std::vector<std::string>& parts);

}  // namespace host
