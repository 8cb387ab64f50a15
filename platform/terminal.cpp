#include "platform/terminal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/cp437.h"
#include "platform/exit_hooks.h"
#include "platform/headless_backend.h"
#include "platform/renderer.h"
#include "platform/screen.h"
#include "platform/tty_backend.h"

namespace host {
namespace {

// The terminal's record: the adapters in use, the mouse as last read, the held messages.
struct TerminalState {
  bool started = false;
  bool stopped = false;
  bool exitHookAdded = false;
  bool monochrome = false;
  bool printAtStop = false;
  // Starting on the headless pair keeps both pointers valid, so drawing and reading also work
  // before TerminalStart.
  DisplayAdapter* display = &HeadlessDisplay();
  InputSource* input = &HeadlessInput();
  bool tookTerminal = false;  // the adapters are the tty backend's, put in by the start
  MouseState mouse;
  bool pointerVisible = false;
  uint64_t consumed = 0;
  std::vector<std::string> heldMessages;  // UTF-8 lines for stderr after the restore
};

TerminalState& State() {
  static TerminalState state;
  return state;
}

DisplayAdapter& Display() { return *State().display; }
InputSource& TheInput() { return *State().input; }

// An empty NO_COLOR does not count as set; the choice then falls to TERM, so TERM=vt100 still
// gives monochrome.
bool WantsMonochrome(const TerminalOptions& options) {
  const char* noColor = std::getenv("NO_COLOR");
  if (options.monochrome || (noColor && *noColor)) return true;
  return !TtyHasColours();
}

// stderr and stdout lead to the same terminal device.
bool StderrIsTheTerminal() {
  struct stat err {
  }, out{};
  return isatty(STDERR_FILENO) && fstat(STDERR_FILENO, &err) == 0 &&
         fstat(STDOUT_FILENO, &out) == 0 && err.st_rdev == out.st_rdev;
}

// Takes the terminal when stdin and stdout are one; false leaves the adapters as they are.
bool TakeTerminal(const TerminalOptions& options) {
  auto& s = State();
  // Both ends are needed, since keys come from stdin and frames go to stdout.
  if (options.forceHeadless || !isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
  s.monochrome = WantsMonochrome(options);
  if (!TtyStart(s.monochrome)) return false;
  s.display = &TtyDisplay();
  s.input = &TtyInput();
  s.tookTerminal = true;
  return true;
}

}  // namespace

void TerminalStart(const TerminalOptions& options) {
  auto& s = State();
  if (s.started && !s.stopped) return;
  s.started = true;
  s.stopped = false;
  // A program run without a terminal still shows its last words, as DOS would.
  s.printAtStop = !options.forceHeadless;
  InstallSignalHandlers();
  if (!TakeTerminal(options)) s.monochrome = options.monochrome;
  // The flag outlives a stop, so start, stop, start registers one hook.
  if (!s.exitHookAdded) {
    s.exitHookAdded = true;
    AddExitHook([] { TerminalStop(); });
  }
}

void TerminalStop() {
  auto& s = State();
  if (!s.started || s.stopped) return;
  // Set before the work, so the exit hook returns at once after an explicit stop.
  s.stopped = true;
  // Must precede the printing: text written earlier would vanish with the alternate screen.
  Display().Stop();
  if (s.printAtStop) {
    std::string text = ScreenTextForExit(ActiveScreen());
    if (!text.empty()) TtyWriteAll(STDOUT_FILENO, text);
  }
  if (!StderrIsTheTerminal())
    for (const std::string& line : s.heldMessages) TtyWriteAll(STDERR_FILENO, line);
  // Cleared even when nothing was written, or a later stop could bring out old messages.
  s.heldMessages.clear();
  if (s.tookTerminal) {
    s.display = &HeadlessDisplay();
    s.input = &HeadlessInput();
    s.tookTerminal = false;
  }
}

void StderrMessage(const std::string& cp437Line) {
  std::string line = Cp437ToUtf8(cp437Line) + "\n";
  if (Display().HoldsTerminal()) {
    State().heldMessages.push_back(line);
  } else {
    TtyWriteAll(STDERR_FILENO, line);
  }
}

bool TerminalMonochrome() { return State().monochrome; }
bool MousePresent() { return true; }

void UseDisplay(DisplayAdapter& display) { State().display = &display; }
void UseInputSource(InputSource& input) { State().input = &input; }

void Present() { Display().Present(ActiveScreen()); }

bool PumpTerminalInput() { return TheInput().Pump(); }

int TerminalInputFd() { return TheInput().Fd(); }

int TerminalInputTimerMillis() { return TheInput().TimerMillis(); }

bool TerminalInputPending() { return TheInput().Pending(); }

bool TerminalInputMayArrive() { return TheInput().MoreMayCome(); }

uint64_t TerminalInputConsumed() { return State().consumed; }

void RingBell() { Display().Bell(); }

bool KeyWaiting() { return TheInput().KeyWaiting(); }

// The check comes first because the tty source takes the front of its queue without testing for
// empty. A call that returns 0 leaves the count alone.
uint16_t ReadKey() {
  if (!TheInput().KeyWaiting()) return 0;
  ++State().consumed;
  return TheInput().ReadKey();
}

// Takes at most one report per call. With a press and a release queued, the first call returns the
// press, the second the release, and later calls repeat the release until a new report comes.
MouseState GetMouseState() {
  auto& s = State();
  MouseState next;
  if (TheInput().NextMouse(next)) {
    s.mouse = next;
    ++s.consumed;
  }
  return s.mouse;
}

void ShowMousePointer(bool visible) { State().pointerVisible = visible; }

void ResetTerminalInput() {
  auto& s = State();
  TheInput().Clear();
  s.mouse = MouseState{};
  s.pointerVisible = false;
  s.consumed = 0;
  Display().ForgetFrame();
}

}  // namespace host
