#pragma once
#include <string>
#include <vector>

#include "install/installer_state.h"

// The installer program: start, one pass per INSTALL.INI section, end.
namespace inst {

// The start: options, distribution directory, zones, last drive.
void StartInstaller(InstallerState& st, const std::vector<std::string>& arguments);
// One installation pass. False when the program is to end after the usage text.
bool RunPass(InstallerState& st);
// The passes and the end of the run; returns the exit code (the errors that end the
// program unwind to here).
int RunInstaller(InstallerState& st, const std::vector<std::string>& arguments);
// The program: terminal and toolkit, RunInstaller, the I/O error report.
int InstallMain(int argc, char** argv);

}  // namespace inst
