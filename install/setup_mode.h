#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "install/installer_state.h"

// What the installation does about starting the program: a batch file, the PATH line of
// the start-up file, or neither; and the hints at the end of a pass.
namespace inst {

// Sets AdaptPath and MakeBatch from the dialog's action key.
void ChooseSetupMode(InstallerState& st, uint16_t actionKey);
// The hints of the pass's end (none, or one).
std::vector<std::string> ClosingHintTexts(const InstallerState& st);
// Writes them with ShowNote.
void ClosingHints(const InstallerState& st);

}  // namespace inst
