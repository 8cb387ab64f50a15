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

std::string Shown(std::string_view text) {
  std::string shown(text);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return shown;
}

void NoteLeftOut(InstallerState& st, const std::string& note) {
  ShowNote(note);
  st.run.refusedItems.push_back(note);
}

void HoldLeftOutNote(InstallerState& st, const std::string& note) {
  st.pass.heldNotes.push_back(note);
  st.run.refusedItems.push_back(note);
}

void ShowHeldNotes(InstallerState& st) {
  for (const std::string& note : st.pass.heldNotes) ShowNote(note);
  st.pass.heldNotes.clear();
}

}  // namespace inst
