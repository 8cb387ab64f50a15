#pragma once
#include "platform/terminal.h"

// The mouse as the toolkit sees it: buttons (left 1, right 2, middle 4) and the position in
// pixels, 8 per cell. Without a mouse: no buttons, and showing the pointer does nothing.
namespace tk {

struct MouseDriver {
  bool present = false;
  bool visible = false;
  host::MouseState last;  // the latest reading
};

MouseDriver& TheMouse();
void ResetMouse();

void MouseInit();
void ShowMouse();
void HideMouse();
host::MouseState GetMouse();

}  // namespace tk
