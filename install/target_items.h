#pragma once
#include <string>
#include <string_view>

#include "install/installer_state.h"

// Where INSTALL.INI items may write: below the directory they are relative to, never
// above it, on another drive or from a root.
namespace inst {

// True for an item without a drive and without a leading "\" whose ".." never climb above
// its starting directory (DOC\..\A.TXT stays inside, ..\A.TXT does not).
bool StaysInside(std::string_view item);
// A directory that stays inside, without its "." and "NAME\.." steps, ending with "\"
// (empty for the starting directory itself), so that no step names a directory to make.
std::string FoldedDir(std::string_view relativeDir);
// For an item that does not stay inside: a note that names it, kept for the end of the
// run (which then ends with exit code 1); true when the item must be left out.
bool RefuseOutside(InstallerState& st, const std::string& item);

}  // namespace inst
