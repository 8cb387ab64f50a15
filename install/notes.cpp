/*
 * Writes each note twice, in window 1 and, while that is hidden, in window 0.
 */
#include "install/notes.h"

#include "platform/screen.h"
#include "toolkit/window_manager.h"

namespace inst {

void ShowNote(std::string_view text) {
  host::ActiveScreen().WriteLn(text);
  tk::HideWindow(1);
  tk::SelectWindow(0);
  host::ActiveScreen().WriteLn(text);
  tk::DisplayWindow(1);
  tk::SelectWindow(1);
}

}  // namespace inst
