#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

// DOS file services on the host file system. DOS paths use "\" (or "/"), an optional drive
// "X:", and are CP437; each component resolves case-insensitively (an exact match first),
// and an 8.3 alias (NAME~N.EXT) opens the host entry it stands for.
namespace host {

namespace dos_error {
constexpr int kOk = 0;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kInvalidHandle = 6;
constexpr int kInvalidDrive = 15;
constexpr int kNoMoreFiles = 18;
constexpr int kDiskWriteError = 101;  // disk full
constexpr int kDiskReadError = 100;
constexpr int kFileNotOpen = 103;
}  // namespace dos_error

namespace dos_attr {
constexpr uint8_t kReadOnly = 0x01;
constexpr uint8_t kHidden = 0x02;
constexpr uint8_t kSystem = 0x04;
constexpr uint8_t kVolumeId = 0x08;
constexpr uint8_t kDirectory = 0x10;
constexpr uint8_t kArchive = 0x20;
constexpr uint8_t kAnyFile = 0x3F;
}  // namespace dos_attr

int DosErrorFromErrno(int err);
std::string DosErrorText(int code);  // "File not found", ...
// The I/O error report: one line at the cursor of the emulated screen and on stderr
// ("Runtime error <code>: <meaning> (<file>)"), then the program ends with that code.
[[noreturn]] void IoErrorReport(int code, const std::string& dosFile);

// Drive map: DOSDRIVE_A .. DOSDRIVE_Z; when none is set, C: is "/". A: and B: always exist.
// Reloads from the environment and resets current drive and directories (C:\, or the first
// mapped drive that holds the process's working directory, with that directory current).
void ResetDosFiles();
bool DriveExists(char drive);           // A: and B: always; else mapped
bool DriveMapped(char drive);
std::string DriveRoot(char drive);      // host directory of the drive, "" when unmapped
char CurrentDrive();                     // 'A'..'Z'
int SetCurrentDrive(char drive);         // DOS error code
std::string CurrentDir(char drive = 0);  // "X:\DIR\SUB" (DOS names as listed)
int ChangeDir(std::string_view dosPath); // drive letter in the path changes its drive's dir only
int MakeDir(std::string_view dosPath);
int RemoveDir(std::string_view dosPath);

// Full DOS path: drive, "\" from the root, "." and ".." folded, upper-cased as listed.
std::string ExpandPath(std::string_view dosPath);
// Split as DOS does: dir (with trailing "\" or "X:"), name, ext (with its dot).
struct PathParts {
  std::string dir, name, ext;
};
PathParts SplitPath(std::string_view dosPath);

// Host path of an existing entry, or of a new last component (mustExist false) in an
// existing directory. error is 0, 2 (file), 3 (path) or 15 (drive).
struct Resolved {
  std::string hostPath;
  int error = 0;
  bool ok() const { return error == 0; }
};
Resolved ResolvePath(std::string_view dosPath, bool mustExist = true);
// The DOS path of a host path through the drive map; "" when it lies outside every drive.
std::string HostToDosPath(const std::string& hostPath);

bool FileExists(std::string_view dosPath);  // a file or directory
int EraseFile(std::string_view dosPath);
int RenameFile(std::string_view from, std::string_view to);

// Attributes from the host: directory, read-only (no owner write bit), hidden (leading dot),
// archive (every regular file). Setting read-only clears/sets the write bits; others ignored.
int GetFileAttr(std::string_view dosPath, uint8_t& attr);
int SetFileAttr(std::string_view dosPath, uint8_t attr);

// Packed DOS stamp: time in the low word (h<<11 | m<<5 | s/2), date in the high word
// ((y-1980)<<9 | mon<<5 | day), local time.
uint32_t PackDosTime(const DateTime& t);
DateTime UnpackDosTime(uint32_t packed);
int GetFileTime(std::string_view dosPath, uint32_t& packed);
int SetFileTime(std::string_view dosPath, uint32_t packed);
int GetFileSize(std::string_view dosPath, int64_t& size);

// One directory entry as DOS lists it.
struct SearchRec {
  std::string name;      // upper-case 8.3 name or alias
  uint8_t attr = 0;
  uint32_t time = 0;     // packed stamp
  int64_t size = 0;
  std::string hostPath;  // the host entry
  bool symlink = false;  // the host entry is a symbolic link
};

// DOS wildcard match of an 8.3 name against a pattern (name and extension padded to 8+3).
bool WildcardMatch(std::string_view pattern, std::string_view name);
// Plain, read-only and archive entries always match; directory, hidden, system and volume
// only when the mask has their bit.
bool AttrMatches(uint8_t mask, uint8_t attr);

// FindFirst/FindNext over "DIR\PATTERN". error 18 when no (more) entries; "." and ".." are
// listed for subdirectories when the mask has the directory bit.
class DirSearch {
 public:
  int FindFirst(std::string_view dosPattern, uint8_t attrMask, SearchRec& rec);
  int FindNext(SearchRec& rec);

 private:
  std::vector<SearchRec> entries_;
  size_t next_ = 0;
};

// Every entry of a host directory with its DOS name (aliases assigned in a stable order).
std::vector<SearchRec> ListDosDirectory(const std::string& hostDir);

// Tree walks never enter a symlinked directory, nor /proc, /sys or /dev.
bool TreeWalkMayEnter(const SearchRec& dir);

// The DOS environment's PATH: DOSPATH, else the host PATH through the drive map.
std::string DosPathVariable();
// The program file as a DOS path (from /proc/self/exe); its host path when outside every drive.
std::string ProgramDosPath();
std::string ProgramHostPath();

// A file opened through DOS names, with DOS error codes. Text is written as it is (CP437).
class DosFile {
 public:
  DosFile() = default;
  ~DosFile();
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;

  int Create(std::string_view dosPath);      // create or empty
  int OpenRead(std::string_view dosPath);
  int OpenAppend(std::string_view dosPath);  // create when missing
  int OpenReadWrite(std::string_view dosPath);
  bool IsOpen() const { return fp_ != nullptr; }
  // Reads one line without its CR/LF (CR, LF or CR LF end a line; at most 255 bytes kept
  // unless maxLen says otherwise). False at end of file.
  bool ReadLine(std::string& line, size_t maxLen = 255);
  int Read(void* buf, size_t size, size_t& got);
  int Write(std::string_view data);  // 101 when the disk is full
  int Flush();                       // hands buffered bytes to the OS
  int Close();
  bool Eof();
  const std::string& Name() const { return dosName_; }
  std::FILE* Handle() { return fp_; }

 private:
  int Open(std::string_view dosPath, const char* mode, bool mustExist);
  std::FILE* fp_ = nullptr;
  std::string dosName_;
};

}  // namespace host
