// Shows a CP437 pattern in colour and echoes every key code and mouse report until F10.
// Arguments: an exit code to end with (default 0); "crash" makes the key 'c' crash.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/exit_hooks.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "platform/wait.h"

namespace {

// One byte is one cell: text[i] goes to column col + i, so the strings must be CP437 codes, not
// UTF-8.
void At(int col, int row, uint8_t attr, const std::string& text) {
  host::Screen& s = host::ActiveScreen();
  for (size_t i = 0; i < text.size(); ++i)
    s.Put(col + static_cast<int>(i), row, {static_cast<uint8_t>(text[i]), attr});
}

void DrawPattern() {
  const uint8_t frame = 0x1E;  // yellow on blue
  At(1, 1, frame, "\xDA" + std::string(38, '\xC4') + "\xBF");
  At(1, 2, frame,
     "\xB3 \x01\x02\x03\x04\x05\x06\x0E\x0F\x10\x11\x18\x19\x1A\x1B\x7F \x84\x94\x81\xE1");
  // The top edge is 1 + 38 + 1 = 40 cells wide, so the right border stands in column 40; the text
  // before it ends in column 22.
  At(40, 2, frame, "\xB3");
  At(1, 3, frame, "\xC0" + std::string(38, '\xC4') + "\xD9");
  At(1, 4, 0x0C, "RED");
  At(5, 4, 0x0A, "GREEN");
  At(11, 4, 0x09, "BLUE");
  At(16, 4, 0x4F, "WHITE ON RED");
  At(29, 4, 0x8E, "BLINK");
  At(1, 25, 0x70, " F10 quits ");
}

void Echo(const char* line) {
  host::Screen& s = host::ActiveScreen();
  s.Write(line);
  s.WriteLn();
}

void EchoMouse(const host::MouseState& m) {
  char line[80];
  // Positions count 8 units to a cell, from 0: x=16 gives 16 / 8 + 1 = cell 3.
  std::snprintf(line, sizeof line, "mouse buttons=%d x=%d y=%d cell=%d,%d", m.buttons, m.x, m.y,
                m.x / 8 + 1, m.y / 8 + 1);
  Echo(line);
}

[[noreturn]] void End(int code, const char* words) {
  host::Screen& s = host::ActiveScreen();
  // main has narrowed the window to rows 6 to 24, so it is widened before the clear.
  s.SetWindow(1, 1, host::kScreenCols, host::kScreenRows);
  s.SetAttr(7);
  s.ClrScr();
  s.WriteLn(words);
  if (code != 0) host::StderrMessage("keyecho exit " + std::to_string(code));
  host::ExitProgram(code);
}

}  // namespace

int main(int argc, char** argv) {
  int code = 0;
  bool crashKey = false;
  for (int i = 1; i < argc; ++i) {
    // Both arguments may come in either order; the last code given counts, and a word atoi cannot
    // read gives 0.
    if (std::strcmp(argv[i], "crash") == 0)
      crashKey = true;
    else
      code = std::atoi(argv[i]);
  }
  host::TerminalStart();
  DrawPattern();
  host::Screen& s = host::ActiveScreen();
  s.SetWindow(1, 6, host::kScreenCols, 24);
  s.SetAttr(0x07);
  host::MouseState last = host::GetMouseState();
  for (;;) {
    // A termination request ends with 0 even when another exit code was given.
    if (host::TerminationRequested()) End(0, "keyecho terminated");
    while (host::KeyWaiting()) {
      uint16_t key = host::ReadKey();
      char line[32];
      std::snprintf(line, sizeof line, "key=%04X", key);
      // Written before the key is acted on, F10 and the crash key included.
      Echo(line);
      if (key == keys::kF10) End(code, "keyecho ended");
      if (crashKey && key == 'c') std::raise(SIGSEGV);
    }
    host::MouseState m = host::GetMouseState();
    // The state is read again after each echo, so a change that comes meanwhile is shown before
    // the loop waits.
    while (!(m == last)) {
      EchoMouse(m);
      last = m;
      m = host::GetMouseState();
    }
    host::WaitForInput(1000);
  }
}
