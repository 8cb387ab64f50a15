/*
 * Translates host errno values into DOS error codes, gives the codes their texts, and ends a
 * program on an I/O error. IoErrorReport builds its line with IoErrorLine, shows it on the
 * emulated screen and on stderr, and leaves through ExitProgram with a code that a registered
 * function may replace.
 */
#include "platform/dos_error.h"

#include <cerrno>
#include <cstdio>

#include "platform/cp437.h"
#include "platform/exit_hooks.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace host {

// Many host errors share one DOS code, so the way back is lost: EEXIST from mkdir and EACCES both
// become 5.
int DosErrorFromErrno(int err) {
  switch (err) {
    case 0: return dos_error::kOk;
    case ENOENT: return dos_error::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return dos_error::kPathNotFound;
    case EMFILE:
    case ENFILE: return dos_error::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EEXIST:
    case ENOTEMPTY:
    case EISDIR:
    case EBUSY:
    case ETXTBSY: return dos_error::kAccessDenied;
    case EBADF: return dos_error::kInvalidHandle;
    case ENOMEM: return dos_error::kNotEnoughMemory;
    case ENODEV:
    case ENXIO: return dos_error::kInvalidDrive;
    case EXDEV: return dos_error::kNotSameDevice;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return dos_error::kDiskWriteError;
    case EIO: return dos_error::kDiskReadError;
    case EINVAL:
    case ENOSYS: return dos_error::kInvalidFunction;
    // An errno without a case of its own still counts as a failure, never as 0.
    default: return dos_error::kAccessDenied;
  }
}

// Covers codes that have no constant in dos_error, such as 12, 16 and 102.
std::string DosErrorText(int code) {
  switch (code) {
    case 0: return "No error";
    case 1: return "Invalid function number";
    case 2: return "File not found";
    case 3: return "Path not found";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 6: return "Invalid file handle";
    case 8: return "Not enough memory";
    case 12: return "Invalid file access code";
    case 15: return "Invalid drive number";
    case 16: return "Cannot remove current directory";
    case 17: return "Cannot rename across drives";
    case 18: return "No more files";
    case 100: return "Disk read error";
    case 101: return "Disk write error";
    case 102: return "File not assigned";
    case 103: return "File not open";
    case 104: return "File not open for input";
    case 105: return "File not open for output";
    default: return "Unknown error";
  }
}

std::string IoErrorLine(int code, const std::string& dosFile) {
  std::string name = dosFile;
  for (char& c : name) {
    // The cast keeps bytes from 0x80 up out of the test; as signed chars they would be negative
    // and turn into '?'.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  std::string line = "Runtime error " + std::to_string(code) + ": " + DosErrorText(code);
  if (!name.empty()) line += " (" + name + ")";
  return line;
}

namespace {
int (*gExitCodeOf)(int) = nullptr;
}  // namespace

void SetIoErrorExitCodes(int (*exitCodeOf)(int dosCode)) { gExitCodeOf = exitCodeOf; }

void IoErrorReport(int code, const std::string& dosFile) {
  std::string line = IoErrorLine(code, dosFile);
  Screen& screen = ActiveScreen();
  // A cursor in the middle of a line moves to a new one first, so the report does not run into the
  // program's output.
  if (screen.WhereX() > 1) screen.WriteLn();
  screen.WriteLn(line);
  StderrMessage(line);
  ExitProgram(gExitCodeOf ? gExitCodeOf(code) : code);
}

}  // namespace host
