#pragma once
#include <string>

// DOS error codes of the file services, and the I/O error report that ends a program.
namespace host {

namespace dos_error {
constexpr int kOk = 0;
constexpr int kInvalidFunction = 1;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kInvalidHandle = 6;
constexpr int kNotEnoughMemory = 8;
constexpr int kInvalidDrive = 15;
constexpr int kNotSameDevice = 17;
constexpr int kNoMoreFiles = 18;
constexpr int kDiskWriteError = 101;  // disk full
constexpr int kDiskReadError = 100;
constexpr int kFileNotOpen = 103;
constexpr int kFileNotOpenForInput = 104;
constexpr int kFileNotOpenForOutput = 105;
}  // namespace dos_error

int DosErrorFromErrno(int err);
std::string DosErrorText(int code);  // "File not found", ...
// The report line "Runtime error <code>: <meaning> (<file>)"; control bytes of the name
// are shown as '?', so a file name cannot steer the terminal.
std::string IoErrorLine(int code, const std::string& dosFile);
// The exit code an I/O error report ends with, from its DOS code (a program whose own codes
// collide with DOS numbers moves them); nullptr: the DOS code itself.
void SetIoErrorExitCodes(int (*exitCodeOf)(int dosCode));
// The I/O error report: one line at the cursor of the emulated screen and on stderr,
// then the program ends with that code.
[[noreturn]] void IoErrorReport(int code, const std::string& dosFile);

}  // namespace host
