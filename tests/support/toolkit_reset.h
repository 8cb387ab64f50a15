#pragma once
#include "platform/screen.h"
#include "platform/terminal.h"
#include "tests/support/scripted_input.h"
#include "toolkit/hot_zones.h"
#include "toolkit/input_events.h"
#include "toolkit/mouse.h"
#include "toolkit/window_manager.h"

namespace tktest {

// A fresh headless screen, window manager, key queue, wait settings and mouse.
inline void ResetToolkit() {
  hosttest::ResetHeadless();
  host::ActiveScreen().Reset();
  tk::ResetWindows();
  tk::InitWindows();
  tk::ResetInput();
  tk::ResetWaitSettings();
  tk::ResetMouse();
  tk::MouseInit();
}

}  // namespace tktest
