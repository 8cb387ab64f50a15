#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

// Drives and current directories. DOSDRIVE_A .. DOSDRIVE_Z map a drive letter to a host
// directory; when none is set, C: is "/". A: and B: always count as existing. Each drive
// has its current directory; the process's working directory follows the current drive.
namespace host {

struct DosDriveState {
  bool loaded = false;
  char current = 'C';
  std::array<std::string, 26> root;                  // canonical host directory, "" unmapped
  std::array<std::vector<std::string>, 26> hostDir;  // current directory below the root
  std::array<std::vector<std::string>, 26> dosDir;   // the same as DOS names, once asked for
};
// The state, loaded from the environment on first use.
DosDriveState& TheDosDrives();

// Reloads from the environment and resets current drive and directories: the mapped
// drive whose root holds the process's working directory most closely becomes current
// with that directory; otherwise C: (or the first mapped drive) at its root.
void ResetDosFiles();
bool DriveExists(char drive);  // A: and B: always; else mapped to a directory
bool DriveMapped(char drive);
std::string DriveRoot(char drive);       // host directory of the drive, "" when unmapped
char CurrentDrive();                     // 'A'..'Z'
int SetCurrentDrive(char drive);         // DOS error code
std::string CurrentDir(char drive = 0);  // "X:\DIR\SUB" (DOS names as listed)
// The current directory of drive 0..25 as DOS names; the folders on the way are listed
// only on the first call after the directory was taken from the host.
const std::vector<std::string>& DosDirParts(int drive);
int ChangeDir(std::string_view dosPath);  // drive letter in the path changes its drive's dir only

// Index 0..25 of a drive letter (either case), -1 for anything else.
int DriveIndex(char drive);

}  // namespace host
