#pragma once
#include <string>

// Creating the installation directory and the directories above it.
namespace inst {

// A drive root ("X:", "X:\", "\" or nothing), which is never created.
bool IsDriveRoot(const std::string& path);
// The directory above path (no trailing "\"), or "" when path has none that can be made.
std::string ParentDir(const std::string& path);
// Creates path and every missing directory above it; a failure writes its message and
// ends the program with exit code 1.
void ForceDirs(const std::string& path, bool english);

}  // namespace inst
