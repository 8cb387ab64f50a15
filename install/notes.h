#pragma once
#include <string>
#include <string_view>

#include "install/installer_state.h"

// Notes that stay visible after the installer's window 1 is closed.
namespace inst {

// Writes the text and a line end in window 1 and once more on the screen underneath.
void ShowNote(std::string_view text);
// The text with its control bytes shown as "?", so that a note cannot steer the terminal.
std::string Shown(std::string_view text);
// Shows a note of something left out and keeps it for the end of the run, which then ends
// with exit code 1.
void NoteLeftOut(InstallerState& st, const std::string& note);
// The same for a note found before the window is open: shown by ShowHeldNotes.
void HoldLeftOutNote(InstallerState& st, const std::string& note);
void ShowHeldNotes(InstallerState& st);

}  // namespace inst
