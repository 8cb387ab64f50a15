/*
 * Keeps one record of whether a mouse is present and its pointer shown, so ShowMouse and HideMouse
 * reach the host just on a change; MouseInit must run first, or both do nothing.
 */
#include "toolkit/mouse.h"

namespace tk {

MouseDriver& TheMouse() {
  static MouseDriver state;
  return state;
}

void ResetMouse() { TheMouse() = MouseDriver{}; }

void MouseInit() {
  auto& m = TheMouse();
  m.present = host::MousePresent();
  m.visible = false;
  if (m.present) host::ShowMousePointer(false);
}

void ShowMouse() {
  auto& m = TheMouse();
  if (!m.present || m.visible) return;
  host::ShowMousePointer(true);
  m.visible = true;
}

void HideMouse() {
  auto& m = TheMouse();
  if (!m.present || !m.visible) return;
  host::ShowMousePointer(false);
  m.visible = false;
}

host::MouseState GetMouse() {
  host::MouseState state = host::GetMouseState();
  // Drops the bits above the three buttons: 9 becomes 1.
  state.buttons &= 7;
  TheMouse().last = state;
  return state;
}

}  // namespace tk
