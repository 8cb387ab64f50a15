// Any document and any topic name lay out without a crash or a hang, and a dialog never
// writes outside window 9; afterwards the screen is as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "tests/support/scripted_input.h"
#include "tests/support/toolkit_reset.h"
#include "toolkit/hot_zones.h"
#include "toolkit/input_events.h"
#include "toolkit/markup_dialog.h"
#include "toolkit/mouse.h"
#include "toolkit/window_manager.h"

namespace {

using Cells = decltype(host::Screen::cells);

void FillPattern() {
  host::Screen& s = host::ActiveScreen();
  for (int y = 1; y <= host::kScreenRows; ++y)
    for (int x = 1; x <= host::kScreenCols; ++x)
      s.Put(x, y, {static_cast<uint8_t>('a' + (x * 3 + y) % 26), static_cast<uint8_t>(x + y)});
}

void CheckOutsideWindow(const Cells& before) {
  const tk::WDR* w = tk::WindowDescriptor(tk::kDialogWindow);
  if (w == nullptr) abort();
  const host::Screen& s = host::ActiveScreen();
  for (int y = 1; y <= host::kScreenRows; ++y)
    for (int x = 1; x <= host::kScreenCols; ++x) {
      const bool inside = x >= w->X1 && x <= w->X2 && y >= w->Y1 && y <= w->Y2;
      if (!inside && !(s.Get(x, y) == before[y - 1][x - 1])) abort();
    }
}

void Fresh() {
  tktest::ResetToolkit();
  tk::ResetMarkup();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  host::TerminalStart({.forceHeadless = true});
  host::UseFakeClock({});
  return 0;
}

// Layout: flags byte, name length byte, up to 8 key bytes count byte, name, keys, document.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint8_t flags = data[0];
  const size_t nameLen = std::min<size_t>(data[1] % 100, size - 3);
  const size_t keyCount = std::min<size_t>(data[2] % 9, size - 3 - nameLen);
  const std::string name(reinterpret_cast<const char*>(data + 3), nameLen);
  const uint8_t* keyBytes = data + 3 + nameLen;
  const std::string doc(reinterpret_cast<const char*>(keyBytes + keyCount),
                        size - 3 - nameLen - keyCount);

  Fresh();
  tk::TheMarkup().EnglishTexts = flags & 1;
  tk::TheMarkup().MonoColours = flags & 2;
  tk::TheWaitSettings().ClickActivates = flags & 4;
  tk::TheMarkup().HelpText = doc;
  FillPattern();
  const Cells before = host::ActiveScreen().cells;

  // A few keys that move around the dialogs, then ESC; a dialog that finds nothing left to
  // read gets an ESC so that the run always ends.
  static constexpr uint16_t kKeys[] = {keys::kEnter, keys::kTab,   keys::kF1, keys::kAltF1,
                                       keys::kDown,  keys::kRight, 'n',       'y'};
  for (size_t i = 0; i < keyCount; ++i) hosttest::ScriptKeys({kKeys[keyBytes[i] % 8]});
  hosttest::ScriptKeys({keys::kEsc});
  int shown = 0;
  tk::TheMarkup().onShown = [&](const std::string&, tk::ZoneList& zones) {
    tk::DrawZones(zones);
    CheckOutsideWindow(before);
    if (++shown > 64) abort();  // more showings than keys: a loop that does not end
    if (hosttest::ScriptEmpty() && tk::TheInput().KeyQueue.empty())
      hosttest::ScriptKeys({keys::kEsc});
  };

  if (flags & 8) {
    tk::AskUser(name);
  } else {
    uint16_t key = 0;
    tk::RunDialog(flags & 16 ? name : "<" + name + ">", key);
  }
  if (!(host::ActiveScreen().cells == before)) abort();
  if (tk::WindowDescriptor(tk::kDialogWindow) != nullptr) abort();
  tk::ResetMarkup();
  return 0;
}
