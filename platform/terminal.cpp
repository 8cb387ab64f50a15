#include "platform/terminal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/cp437.h"
#include "platform/exit_hooks.h"
#include "platform/renderer.h"
#include "platform/screen.h"
#include "platform/tty_backend.h"

namespace host {
namespace {

constexpr size_t kMouseQueueLimit = 64;

// The backend's record: which backend runs, the input waiting to be read, the mouse.
struct TerminalState {
  bool started = false;
  bool stopped = false;
  bool exitHookAdded = false;
  BackendKind kind = BackendKind::Headless;
  bool monochrome = false;
  bool printAtStop = false;
  // Headless: the script in order. Tty: keys and mouse reports as parsed.
  std::deque<ScriptItem> script;
  std::deque<uint16_t> keys;
  std::deque<MouseState> mouseReports;
  MouseState mouse;
  bool pointerVisible = false;
  uint64_t consumed = 0;
  std::vector<std::string> heldMessages;  // UTF-8 lines for stderr after the restore
};

TerminalState& State() {
  static TerminalState state;
  return state;
}

bool IsTty() { return State().kind == BackendKind::Tty; }

bool WantsMonochrome(const TerminalOptions& options) {
  const char* noColor = std::getenv("NO_COLOR");
  if (options.monochrome || (noColor && *noColor)) return true;
  return !TtyHasColours();
}

// stderr and stdout lead to the same terminal device.
bool StderrIsTheTerminal() {
  struct stat err {}, out {};
  return isatty(STDERR_FILENO) && fstat(STDERR_FILENO, &err) == 0 &&
         fstat(STDOUT_FILENO, &out) == 0 && err.st_rdev == out.st_rdev;
}

void Deliver(const ParsedInput& input) {
  auto& s = State();
  for (const InputEvent& e : input.events) {
    if (e.isMouse) {
      if (s.mouseReports.size() >= kMouseQueueLimit) s.mouseReports.pop_front();
      s.mouseReports.push_back(e.mouse);
    } else {
      s.keys.push_back(e.key);
    }
  }
}

}  // namespace

void TerminalStart(const TerminalOptions& options) {
  auto& s = State();
  if (s.started && !s.stopped) return;
  s.started = true;
  s.stopped = false;
  bool tty = !options.forceHeadless && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  s.kind = tty ? BackendKind::Tty : BackendKind::Headless;
  // A program run without a terminal still shows its last words, as DOS would.
  s.printAtStop = !options.forceHeadless;
  InstallSignalHandlers();
  if (tty) {
    s.monochrome = WantsMonochrome(options);
    if (!TtyStart(s.monochrome)) s.kind = BackendKind::Headless;
  } else {
    s.monochrome = options.monochrome;
  }
  if (!s.exitHookAdded) {
    s.exitHookAdded = true;
    AddExitHook([] { TerminalStop(); });
  }
}

void TerminalStop() {
  auto& s = State();
  if (!s.started || s.stopped) return;
  s.stopped = true;
  if (IsTty()) TtyStop();
  if (s.printAtStop) {
    std::string text = ScreenTextForExit(ActiveScreen());
    if (!text.empty()) TtyWriteAll(STDOUT_FILENO, text);
  }
  if (!StderrIsTheTerminal())
    for (const std::string& line : s.heldMessages) TtyWriteAll(STDERR_FILENO, line);
  s.heldMessages.clear();
  s.kind = BackendKind::Headless;
}

void StderrMessage(const std::string& cp437Line) {
  std::string line = Cp437ToUtf8(cp437Line) + "\n";
  if (IsTty()) {
    State().heldMessages.push_back(line);
  } else {
    TtyWriteAll(STDERR_FILENO, line);
  }
}

BackendKind TerminalBackend() { return State().kind; }
bool TerminalMonochrome() { return State().monochrome; }
bool MousePresent() { return true; }

void Present() {
  if (IsTty()) TtyPresent(ActiveScreen());
}

bool PumpTerminalInput() {
  if (!IsTty()) return false;
  ParsedInput input = TtyReadInput();
  Deliver(input);
  return !input.events.empty();
}

int TerminalInputFd() { return IsTty() ? STDIN_FILENO : -1; }

int TerminalInputTimerMillis() { return IsTty() ? TtyEscapeTimerMillis() : -1; }

bool TerminalInputPending() {
  auto& s = State();
  return !s.script.empty() || !s.keys.empty() || !s.mouseReports.empty();
}

uint64_t TerminalInputConsumed() { return State().consumed; }

void RingBell() {
  if (IsTty()) TtyWriteAll(STDOUT_FILENO, "\a");
}

bool KeyWaiting() {
  auto& s = State();
  if (IsTty()) PumpTerminalInput();
  if (!s.keys.empty()) return true;
  return !s.script.empty() && std::holds_alternative<uint16_t>(s.script.front());
}

uint16_t ReadKey() {
  auto& s = State();
  if (!KeyWaiting()) return 0;
  ++s.consumed;
  if (!s.keys.empty()) {
    uint16_t key = s.keys.front();
    s.keys.pop_front();
    return key;
  }
  uint16_t key = std::get<uint16_t>(s.script.front());
  s.script.pop_front();
  return key;
}

MouseState GetMouseState() {
  auto& s = State();
  if (IsTty()) PumpTerminalInput();
  if (!s.mouseReports.empty()) {
    s.mouse = s.mouseReports.front();
    s.mouseReports.pop_front();
    ++s.consumed;
  } else if (!s.script.empty() && std::holds_alternative<MouseState>(s.script.front())) {
    s.mouse = std::get<MouseState>(s.script.front());
    s.script.pop_front();
    ++s.consumed;
  }
  return s.mouse;
}

void ShowMousePointer(bool visible) { State().pointerVisible = visible; }

void ScriptKeys(std::initializer_list<uint16_t> keys) {
  for (uint16_t key : keys) State().script.emplace_back(key);
}

void ScriptText(const std::string& cp437) {
  for (char c : cp437) State().script.emplace_back(static_cast<uint16_t>(static_cast<uint8_t>(c)));
}

void ScriptMouse(MouseState state) { State().script.emplace_back(state); }

void ScriptClick(int col, int row) {
  int x = (col - 1) * 8, y = (row - 1) * 8;
  ScriptMouse({kMouseLeft, x, y});
  ScriptMouse({0, x, y});
}

void ClearScript() { State().script.clear(); }

bool ScriptEmpty() { return State().script.empty(); }

void ResetHeadless() {
  auto& s = State();
  s.script.clear();
  s.keys.clear();
  s.mouseReports.clear();
  s.mouse = MouseState{};
  s.pointerVisible = false;
  s.consumed = 0;
  if (IsTty()) TtyForgetFrame();
}

}  // namespace host
