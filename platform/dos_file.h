#pragma once
#include <sys/types.h>
#include <cstdint>

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

// A file opened through DOS names, with DOS error codes. Text is written as it is (CP437).
namespace host {

class ConfinedDir;

// The system's write, which tests replace to fill a disk and free it again.
using RawWrite = std::function<ssize_t(int fd, const void* data, size_t size)>;
struct DosFileHooks {
  RawWrite write;  // empty: write(2)
};
DosFileHooks& FileHooks();

class DosFile {
 public:
  DosFile() = default;
  ~DosFile();
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;

  int Create(std::string_view dosPath);  // create or empty
  // Create or empty, then every write goes to the file's end: a log that logrotate's
  // copytruncate empties under the program goes on at its start, without a hole.
  int CreateForAppend(std::string_view dosPath);
  int OpenRead(std::string_view dosPath);
  int OpenAppend(std::string_view dosPath);  // create when missing
  // Reads a file named by its host path, for a file found beside a program that lies outside
  // every mapped drive.
  int OpenHostRead(const std::string& hostPath);
  // A new file beside dosPath that takes its place only at Commit: whatever stands under
  // the name (a symbolic link too) is never opened, and an older file stays whole until
  // every byte is written. 5 when the name is a directory. Closing or destroying the
  // file without Commit removes it.
  int CreateReplacing(std::string_view dosPath);
  // Hands every byte over, closes, and renames the new file over the name; on an error
  // the new file is removed and the old one stays.
  int Commit();
  // CreateReplacing for a name in the folder a ConfinedDir entered last.
  int CreateReplacingIn(const ConfinedDir& dir, std::string_view dosName);
  bool IsOpen() const { return fp_ != nullptr; }
  // Reads one line without its CR/LF (CR, LF or CR LF end a line; at most 255 bytes kept
  // unless maxLen says otherwise, the rest of a longer line is skipped). Ctrl-Z ends the
  // text, as in DOS text files. False at end of file or on an error (see LastError).
  bool ReadLine(std::string& line, size_t maxLen = 255);
  int Read(void* buf, size_t size, size_t& got);
  // Errors the system reports at once; a full disk may show only at Flush or Close, which
  // also report an earlier failed write. 101 when the disk is full.
  int Write(std::string_view data);
  int Flush();  // hands buffered bytes to the OS
  // Lines (text ending with a line end, or the start of one) in one piece: the bytes go to
  // the OS at once, and after a short or failed write the file is cut back to the end of
  // its last complete line, so nothing is left cut and the next text starts a fresh line.
  // The error (101 for a full disk) is returned only: it does not count for LastError or
  // Close, so the file goes on when space comes back.
  int WriteWhole(std::string_view text);
  int Close();
  bool Eof();                               // text end: end of file or Ctrl-Z
  int LastError() const { return error_; }  // first error since the open, 0 if none
  // Stamp of the open file; SetTime hands buffered bytes over first, so that closing
  // afterwards keeps the stamp.
  int GetTime(uint32_t& packed);
  int SetTime(uint32_t packed);
  // Size of the open file as the system sees it, after the buffered bytes; -1 for what is
  // no regular file (a device, a FIFO), whose size says nothing of what it holds.
  int GetSize(int64_t& size);
  const std::string& Name() const { return dosName_; }

 private:
  int Open(std::string_view dosPath, const char* mode, bool mustExist);
  int OpenHost(const std::string& hostPath, const char* mode);
  int Adopt(int fd, const char* mode);
  int ReplaceAt(int dirFd, const std::string& name);
  void DropTemp();
  int Fail(int code);
  int FailWrite(int code);
  std::FILE* fp_ = nullptr;
  std::string dosName_;
  bool readable_ = false;
  bool writable_ = false;
  int error_ = 0;
  int writeError_ = 0;
  bool append_ = false;
  bool endsKnown_ = false;  // WriteWhole: where the file ends, and its last complete line
  off_t end_ = 0;
  off_t lineEnd_ = 0;
  int dirFd_ = -1;  // CreateReplacing: the folder, the new file and the name it replaces
  std::string tempName_;
  std::string finalName_;
};

}  // namespace host
