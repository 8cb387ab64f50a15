#pragma once
#include <cstdint>

#include "install/installer_state.h"

// The installer dialog of one pass, drawn in window 1 (which the pass has opened).
namespace inst {

// Draws the dialog and rebuilds st.run.ZoneList from the pass state; normalises
// st.pass.TargetDir and may set st.pass.TargetDrive and st.options.comPort.
void DrawInstallDialog(InstallerState& st);
// Runs the dialog; returns the action key ('b', 'p', 'f', 27 for ESC, or any other key
// that ended it) and leaves TargetDir, TargetDrive, english and comPort as chosen.
// With st.options.replace it decides by ReplaceDecision and waits for nobody.
uint16_t RunInstallDialog(InstallerState& st);

}  // namespace inst
