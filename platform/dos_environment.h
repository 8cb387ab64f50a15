#pragma once
#include <string>

// What DOS programs learn from their environment: PATH and their own file.
namespace host {

// The DOS environment's PATH: DOSPATH when set, else the host PATH with each absolute
// entry turned into a DOS path through the drive map (entries outside every drive left
// out), joined by ";".
std::string DosPathVariable();
// The program file as a DOS path (from /proc/self/exe); its host path when outside every drive.
std::string ProgramDosPath();
std::string ProgramHostPath();

}  // namespace host
