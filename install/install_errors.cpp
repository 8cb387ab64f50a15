#include "install/install_errors.h"

#include "platform/dos_files.h"
#include "platform/screen.h"

namespace inst {

void CannotCreate(bool directory, int error, bool english) {
  host::Screen& scr = host::ActiveScreen();
  if (directory) {
    scr.Write(english ? "Directory can not be created" : "Directory kann nicht erzeugt werden");
  } else {
    scr.Write(english ? "File can not be created" : "File kann nicht erzeugt werden");
  }
  if (error == host::dos_error::kAccessDenied)
    scr.Write(english ? ", probaly because of writeprotection" : ", vermutlich wegen Schreibschutz");
  scr.WriteLn(".");
  throw InstallStop{1};
}

void CheckIo(int code, const std::string& file) {
  if (code != host::dos_error::kOk) throw IoFailure{code, file};
}

void MakeDriveCurrent(char drive) {
  CheckIo(host::SetCurrentDrive(drive), std::string(1, drive) + ":");
}

void MakeDirCurrent(const std::string& dir) { CheckIo(host::ChangeDir(dir), dir); }

}  // namespace inst
