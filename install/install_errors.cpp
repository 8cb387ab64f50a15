#include "install/install_errors.h"

#include "platform/dos_files.h"
#include "platform/screen.h"

namespace inst {

void StopWithMessage(const std::string& message) {
  host::ActiveScreen().WriteLn(message);
  throw InstallStop{1, message};
}

void CannotCreate(bool directory, int error, bool english) {
  std::string message;
  if (directory) {
    message = english ? "Directory can not be created" : "Directory kann nicht erzeugt werden";
  } else {
    message = english ? "File can not be created" : "File kann nicht erzeugt werden";
  }
  if (error == host::dos_error::kAccessDenied)
    message += english ? ", probaly because of writeprotection"
                       : ", vermutlich wegen Schreibschutz";
  StopWithMessage(message + ".");
}

void CheckIo(int code, const std::string& file) {
  if (code != host::dos_error::kOk) throw IoFailure{code, file};
}

void MakeDriveCurrent(char drive) {
  // There is no file to name here, so a failure on 'D' is reported under "D:".
  CheckIo(host::SetCurrentDrive(drive), std::string(1, drive) + ":");
}

void MakeDirCurrent(const std::string& dir) { CheckIo(host::ChangeDir(dir), dir); }

}  // namespace inst
