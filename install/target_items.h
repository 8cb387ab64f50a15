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
// False when a name of the item holds a byte that no DOS name can hold: a control byte or
// one of " < > |.
bool HasDosNames(std::string_view item);
// The note of an item that would be written outside the installation directory.
void NoteOutside(InstallerState& st, const std::string& item);
// For an item that does not stay inside: its note; true when the item must be left out.
bool RefuseOutside(InstallerState& st, const std::string& item);
// For a path with a name no DOS file can have: its note; true when it must be left out.
bool RefuseBadName(InstallerState& st, const std::string& path);
// RefuseOutside, then RefuseBadName.
bool RefuseItem(InstallerState& st, const std::string& item);

}  // namespace inst
