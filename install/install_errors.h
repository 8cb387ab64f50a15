#pragma once
#include <string>

// How the installer's steps end the program: an unexpected file error ends it with the
// platform's I/O error report, an anticipated one (its message already written) with
// exit code 1. Both unwind to InstallMain, so that open files are closed first.
namespace inst {

struct IoFailure {
  int code;
  std::string file;
};

struct InstallStop {
  int code;
  std::string message;  // already on the screen; repeated on stderr
};

// Writes the message and a line end, then ends the program with exit code 1.
[[noreturn]] void StopWithMessage(const std::string& message);
// "Directory can not be created" or "File can not be created", the write-protection
// hint for access denied, "."; then exit code 1.
[[noreturn]] void CannotCreate(bool directory, int error, bool english);
// Throws IoFailure when code is not 0.
void CheckIo(int code, const std::string& file);
// Makes a drive ("X" or "X:...") current; throws IoFailure on an error.
void MakeDriveCurrent(char drive);
// Makes a directory current; throws IoFailure on an error.
void MakeDirCurrent(const std::string& dir);

}  // namespace inst
