#pragma once
#include <string>

#include "install/installer_state.h"

// The one-line start batch files and where they go.
namespace inst {

// Whether the batch line carries start parameters; sets and returns pass.PassParameters.
bool PassParameters(InstallerState& st);
// The batch file name for the next program (advances the BATNAME cursor).
std::string BatchFileName(InstallerState& st, const std::string& programFile);
// Looks for BatchName in the PATH directories; sets BatchInPath and BatchDir.
void FindBatchInPath(PassState& p);
// The program the batch line starts: ProgramName, or the file found when it has wildcards.
std::string ProgramFileName(const PassState& p, const std::string& foundName);
// The line, with its CR LF.
std::string BatchLine(const InstallerState& st, const std::string& programFile);
// Writes BatchDir + BatchName for the program file just found; a file that cannot be
// created writes its message and ends the program with exit code 1.
void WriteBatchFile(InstallerState& st, const std::string& foundName);

}  // namespace inst
