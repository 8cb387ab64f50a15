#pragma once
#include <cstdint>
#include <string>

#include "install/installer_state.h"

// The search for an installed copy of the program, and the automatic decision of REPLACE
// and UPDATE.
namespace inst {

// Quick test of the proposed directory on every hard disk, then the tree search.
void SearchOldVersion(InstallerState& st);
// Sets TargetDrive, OldDir and OldVersionFound when drive + dir + "\" + ProgramName exists.
void TryOldVersionAt(InstallerState& st, char drive, const std::string& dir);
// Depth first below drive + dir (dir ":" for the root).
void SearchTree(InstallerState& st, char drive, const std::string& dir);
// 'f' when the program in TargetDir is to be replaced, else 27 (ESC).
uint16_t ReplaceDecision(const InstallerState& st);

}  // namespace inst
