#include "toolkit/mouse.h"

namespace tk {

MouseDriver& Mouse() {
  static MouseDriver state;
  return state;
}

void ResetMouse() { Mouse() = MouseDriver{}; }

void MouseInit() {
  auto& m = Mouse();
  m.present = host::MousePresent();
  m.visible = false;
  if (m.present) host::ShowMousePointer(false);
}

void ShowMouse() {
  auto& m = Mouse();
  if (!m.present || m.visible) return;
  host::ShowMousePointer(true);
  m.visible = true;
}

void HideMouse() {
  auto& m = Mouse();
  if (!m.present || !m.visible) return;
  host::ShowMousePointer(false);
  m.visible = false;
}

host::MouseState GetMouse() {
  host::MouseState state = host::GetMouseState();
  state.buttons &= 7;
  Mouse().last = state;
  return state;
}

}  // namespace tk
