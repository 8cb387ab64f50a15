#pragma once
#include <cstdint>
#include <deque>
#include <vector>
#include <string>
#include <variant>

// The terminal backend: shows ActiveScreen() on the controlling terminal and reads keys
// and the mouse. Without a tty (or when a test asks for it) the headless backend keeps the
// screen in memory and plays back scripted input.
namespace host {

enum MouseButton : uint8_t { kMouseLeft = 1, kMouseRight = 2, kMouseMiddle = 4 };

// As a DOS mouse driver reports it: pixels, 8 x 8 per cell, (0,0) is the top-left pixel.
struct MouseState {
  uint8_t buttons = 0;
  int x = 0;
  int y = 0;
  bool operator==(const MouseState&) const = default;
};

enum class BackendKind { Tty, Headless };

struct TerminalOptions {
  bool forceHeadless = false;
  bool monochrome = false;  // also chosen when NO_COLOR is set or the terminal has no colours
};

// Starts the backend (idempotent). Tty: alternate screen, raw mode, mouse modes, signal
// handlers that restore the terminal. Registers the restore as an exit hook.
void TerminalStart(const TerminalOptions& options = {});
// Restores the terminal and prints the text left on the emulated screen (idempotent).
void TerminalStop();
// A message that ends the program, for stderr. While the tty backend runs it is held and
// written after the restore, so it never lands on the alternate screen; it is left out
// when stderr is the terminal itself, where the printed screen text already shows it.
void StderrMessage(const std::string& cp437Line);
BackendKind TerminalBackend();
bool TerminalMonochrome();
bool MousePresent();

// Draws what changed on ActiveScreen() since the last call. WaitForInput calls it.
void Present();

// Keyboard: the platform's buffer. ReadKey returns the full 16-bit DOS code (0 when none).
bool KeyWaiting();
uint16_t ReadKey();

// The current mouse state (no buttons without a mouse).
MouseState GetMouseState();
void ShowMousePointer(bool visible);

// Reads whatever bytes the tty has without blocking and parses them into keys and mouse
// states. WaitForInput calls it; returns true when something new arrived.
bool PumpTerminalInput();
// The file descriptor WaitForInput polls for terminal input, or -1.
int TerminalInputFd();
// Keys or mouse states waiting to be read (tty buffer or headless script).
bool TerminalInputPending();
// Counts every key and mouse state read so far (WaitForInput uses it not to report the
// same unread input twice).
uint64_t TerminalInputConsumed();
// Milliseconds until a lone ESC held by the key parser counts as the Esc key, or -1.
int TerminalInputTimerMillis();
// Rings the terminal bell (tty backend only).
void RingBell();

// Headless script: keys and mouse states are played back in order. A mouse state becomes
// current when it is at the front of the script and the mouse is read.
using ScriptItem = std::variant<uint16_t, MouseState>;
void ScriptKeys(std::initializer_list<uint16_t> keys);
void ScriptText(const std::string& cp437);  // one key per byte
void ScriptMouse(MouseState state);
void ScriptClick(int col, int row);  // press then release at the cell (screen coordinates)
void ClearScript();
bool ScriptEmpty();
// Resets the headless backend: empty script, no buttons, a fresh Present state.
void ResetHeadless();

}  // namespace host
