#pragma once
#include <cstdint>
#include <string>

#include "platform/terminal_adapters.h"

// The terminal: shows ActiveScreen() through its display adapter and reads keys and the
// mouse from its input source. On a tty both are the tty backend's; without one (or when a
// caller asks for it) the headless backend's, which keep the screen in memory and have no
// input. Tests put their own input source in.
namespace host {

struct TerminalOptions {
  bool forceHeadless = false;
  bool monochrome = false;  // also chosen when NO_COLOR is set or the terminal has no colours
};

// Starts the backend (idempotent). Tty: alternate screen, raw mode, mouse modes, signal
// handlers that restore the terminal. Registers the restore as an exit hook.
void TerminalStart(const TerminalOptions& options = {});
// Restores the terminal and prints the text left on the emulated screen (idempotent).
void TerminalStop();
// A message that ends the program, for stderr. While the display holds the terminal it is
// held and written after the restore, so it never lands on the alternate screen; it is left
// out when stderr is the terminal itself, where the printed screen text already shows it.
void StderrMessage(const std::string& cp437Line);
bool TerminalMonochrome();
bool MousePresent();

// The adapters used from now on (not owned; they must outlive their use). TerminalStart
// puts the tty backend's in when it takes the terminal, TerminalStop the headless ones.
void UseDisplay(DisplayAdapter& display);
void UseInputSource(InputSource& input);

// Draws what changed on ActiveScreen() since the last call. WaitForInput calls it.
void Present();

// Keyboard: the platform's buffer. ReadKey returns the full 16-bit DOS code (0 when none).
bool KeyWaiting();
uint16_t ReadKey();

// The current mouse state (no buttons without a mouse): the next report when one waits.
MouseState GetMouseState();
void ShowMousePointer(bool visible);

// Takes in whatever the input source has without blocking. WaitForInput calls it;
// returns true when something new arrived.
bool PumpTerminalInput();
// The file descriptor WaitForInput polls for terminal input, or -1.
int TerminalInputFd();
// Keys or mouse states waiting to be read.
bool TerminalInputPending();
// False when no key or mouse state can ever arrive (no terminal, nothing scripted).
bool TerminalInputMayArrive();
// Counts every key and mouse state read so far (WaitForInput uses it not to report the
// same unread input twice).
uint64_t TerminalInputConsumed();
// Milliseconds until a lone ESC held by the key parser counts as the Esc key, or -1.
int TerminalInputTimerMillis();
// Rings the display's bell.
void RingBell();

// Forgets the waiting input, the mouse state and the count of input read, and draws the
// whole screen at the next Present.
void ResetTerminalInput();

}  // namespace host
