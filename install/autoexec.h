#pragma once
#include <string>
#include <string_view>

#include "install/installer_state.h"

// Adding the installation directory to the PATH line of C:\AUTOEXEC.BAT.
namespace inst {

inline constexpr std::string_view kAutoexec = "C:\\AUTOEXEC.BAT";
inline constexpr std::string_view kAutoexecBackup = "C:\\AUTOEXEC.INS";
inline constexpr std::string_view kAutoexecTemp = "C:\\AUTOEXEC.$IN";

// One line of the start-up file: the first PATH or SET PATH line (done still false) gets
// the directory appended; every other line comes back as it is.
std::string AdaptPathLine(const std::string& line, const std::string& targetDir, bool& done);
// Rewrites the start-up file, keeping the version from before the run's first change as
// the backup. File errors end the program with the I/O error report.
void AdaptAutoexec(InstallerState& st);

}  // namespace inst
