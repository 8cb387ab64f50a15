#pragma once
#include <cstdint>

#include "install/installer_state.h"

// The installation of one pass after the dialog.
namespace inst {

// For the dialog's action key (not ESC): mode, directories, start-up file, copying of the
// programs and further files, closing hints.
void InstallFiles(InstallerState& st, uint16_t actionKey);

}  // namespace inst
