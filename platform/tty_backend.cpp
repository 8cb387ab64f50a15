#include "platform/tty_backend.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <utility>

#include "platform/clock.h"
#include "platform/exit_hooks.h"
#include "platform/keys.h"
#include "platform/renderer.h"

namespace host {

// Alternate screen, no auto-wrap (the bottom-right cell must not scroll), cursor hidden,
// mouse modes reset and then button, drag and SGR reports on.
const char kTtyEnterSequence[] =
    "\x1b[?1049h\x1b[?7l\x1b[?25l"
    "\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1005l\x1b[?1006l\x1b[?1015l"
    "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
const char kTtyLeaveSequence[] =
    "\x1b[0m\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[?7h\x1b[0 q\x1b[?25h\x1b[?1049l";

namespace {

// The terminal's record. The saved mode and flags are read by signal handlers.
struct TtyState {
  bool active = false;
  bool entered = false;  // the enter sequence is out: it goes with the first frame
  bool monochrome = false;
  int inFd = -1;  // our own non-blocking descriptor of the terminal's input
  bool ownInFd = false;
  termios saved{};
  std::atomic<bool> resized{true};
  std::atomic<bool> continued{false};
  int cols = 0, rows = 0;
  std::optional<Frame> shown;
  unsigned bellsShown = 0;
  bool bellsKnown = false;
  // What the last frame was made from: an idle wait wakes often and must not re-render.
  struct Stamp {
    unsigned long changes = 0;
    int winX1 = 0, winY1 = 0, curX = 0, curY = 0;
    CursorShape shape = CursorShape::Underline;
    unsigned bells = 0;
    bool operator==(const Stamp&) const = default;
  };
  std::optional<Stamp> shownStamp;
  std::string pending;  // bytes of a sequence still arriving
  uint64_t reads = 0;   // read() calls on the input, for tests
  int64_t pendingSince = 0;
  uint8_t buttons = 0;
  std::optional<std::pair<int, int>> notice;  // the size the too-small notice shows
};

TtyState& State() {
  static TtyState state;
  return state;
}

termios gSavedForCrash{};
std::atomic<bool> gCrashRestoreArmed{false};
std::atomic<int> gStdinFlagsForCrash{-1};  // stdin's flags when we made it non-blocking

void RestoreModeOnCrash() {
  if (!gCrashRestoreArmed.load()) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &gSavedForCrash);
  if (int flags = gStdinFlagsForCrash.load(); flags >= 0) fcntl(STDIN_FILENO, F_SETFL, flags);
}

void OnResize() { State().resized = true; }
void OnContinue() {
  State().continued = true;
  State().resized = true;
}

void EnterRawMode() {
  termios raw = State().saved;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);  // Ctrl-C is a key
  raw.c_cflag = (raw.c_cflag & ~(CSIZE | PARENB)) | CS8;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

// A descriptor of its own, opened non-blocking: reads never wait, whatever VMIN and VTIME
// another program leaves on the terminal, and the shell's descriptor keeps its flags.
void OpenInput() {
  auto& s = State();
  if (const char* name = ttyname(STDIN_FILENO))
    s.inFd = open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  s.ownInFd = s.inFd >= 0;
  if (s.ownInFd) return;
  // Not to be opened by its name (another user's terminal after su): stdin itself, made
  // non-blocking until the end. It is shared with the shell, so every end puts it back.
  s.inFd = STDIN_FILENO;
  int flags = fcntl(STDIN_FILENO, F_GETFL);
  gStdinFlagsForCrash = flags;
  fcntl(STDIN_FILENO, F_SETFL, flags | O_NONBLOCK);
}

void CloseInput() {
  auto& s = State();
  if (s.ownInFd) {
    close(s.inFd);
  } else if (int flags = gStdinFlagsForCrash.exchange(-1); flags >= 0) {
    fcntl(STDIN_FILENO, F_SETFL, flags);
  }
  s.inFd = -1;
  s.ownInFd = false;
}

void ReadSize() {
  auto& s = State();
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    s.cols = ws.ws_col;
    s.rows = ws.ws_row;
  } else {
    s.cols = kScreenCols;  // unknown size: assume the program's own
    s.rows = kScreenRows;
  }
}

bool LargeEnough() { return State().cols >= kScreenCols && State().rows >= kScreenRows; }

// The enter sequence, once after a start or a return from a stop, in front of the first
// bytes drawn: one write brings the first screen, and a start shows it sooner.
std::string EnterSequenceIfDue() {
  auto& s = State();
  if (s.entered) return {};
  s.entered = true;
  SetCrashRestoreText(kTtyLeaveSequence);
  return kTtyEnterSequence;
}

// Only drawing waits while the terminal is too small; the program runs on behind it.
void ShowSizeNotice() {
  auto& s = State();
  if (s.notice == std::pair{s.cols, s.rows}) return;
  s.notice = {s.cols, s.rows};
  // Short lines: auto-wrap is off, and the terminal may be very narrow.
  std::string text = EnterSequenceIfDue();
  text += "\x1b[0m\x1b[2J\x1b[H\x1b[?25lTerminal zu klein / too small:\x1b[2;1H";
  text += "80 x 25 needed, now " + std::to_string(s.cols) + " x " + std::to_string(s.rows);
  text += "\x1b[3;1HEnde / exit: F10, Ctrl-C";
  TtyWriteAll(STDOUT_FILENO, text);
  s.shown.reset();
}

// Every key poll comes here: asking for the count is cheaper than a read that finds
// nothing. Not poll: it waits for VMIN bytes, and another program may set VMIN.
bool InputReadable() {
  int waiting = 0;
  return ioctl(State().inFd, FIONREAD, &waiting) == 0 && waiting > 0;
}

void ReadBytes() {
  auto& s = State();
  if (!InputReadable()) return;
  char buf[512];
  for (;;) {
    ++s.reads;
    ssize_t n = read(s.inFd, buf, sizeof buf);
    if (n > 0) {
      if (s.pending.empty()) s.pendingSince = MonotonicMillis();
      s.pending.append(buf, static_cast<size_t>(n));
      if (static_cast<size_t>(n) < sizeof buf) return;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

ParsedInput ParsePending() {
  auto& s = State();
  bool flush = !s.pending.empty() && MonotonicMillis() - s.pendingSince >= kEscapeTimeoutMillis;
  ParsedInput in = ParseInput(s.pending, flush, s.buttons);
  s.buttons = in.buttons;
  s.pending.erase(0, in.consumed);
  if (in.consumed > 0 && !s.pending.empty()) s.pendingSince = MonotonicMillis();
  return in;
}

constexpr size_t kMouseQueueLimit = 64;

class TerminalDisplay final : public DisplayAdapter {
 public:
  void Present(const Screen& screen) override { TtyPresent(screen); }
  void ForgetFrame() override { TtyForgetFrame(); }
  void Bell() override { TtyWriteAll(STDOUT_FILENO, "\a"); }
  void Stop() override { TtyStop(); }
  bool HoldsTerminal() const override { return State().active; }
};

// Keys and mouse reports as parsed, each in its own queue: a key is never held back by a
// mouse report that nobody reads.
class TerminalInput final : public InputSource {
 public:
  int Fd() const override { return TtyInputFd(); }
  bool Pump() override {
    ParsedInput in = TtyReadInput();
    for (const InputEvent& e : in.events) {
      if (!e.isMouse) {
        keys_.push_back(e.key);
        continue;
      }
      if (mouse_.size() >= kMouseQueueLimit) mouse_.pop_front();
      mouse_.push_back(e.mouse);
    }
    return !in.events.empty();
  }
  int TimerMillis() const override { return TtyEscapeTimerMillis(); }
  bool KeyWaiting() override {
    Pump();
    return !keys_.empty();
  }
  uint16_t ReadKey() override {
    uint16_t key = keys_.front();
    keys_.pop_front();
    return key;
  }
  bool NextMouse(MouseState& state) override {
    Pump();
    if (mouse_.empty()) return false;
    state = mouse_.front();
    mouse_.pop_front();
    return true;
  }
  bool Pending() const override { return !keys_.empty() || !mouse_.empty(); }
  bool MoreMayCome() const override { return true; }
  void Clear() override {
    keys_.clear();
    mouse_.clear();
  }

 private:
  std::deque<uint16_t> keys_;
  std::deque<MouseState> mouse_;
};

// While the notice shows, the two keys it names end the program in order, whatever screen
// runs unseen behind it (in a dialog F10 would close only the dialog).
void WatchForLeaveKeys(const ParsedInput& in) {
  if (!State().notice) return;
  for (const InputEvent& e : in.events)
    if (!e.isMouse && (e.key == keys::kCtrlC || e.key == keys::kF10)) RequestTermination();
}

}  // namespace

DisplayAdapter& TtyDisplay() {
  static TerminalDisplay display;
  return display;
}

InputSource& TtyInput() {
  static TerminalInput input;
  return input;
}

bool TtyHasColours() {
  const char* term = std::getenv("TERM");
  if (!term || !*term) return false;
  std::string t = term;
  return !(t == "dumb" || t.rfind("vt", 0) == 0);
}

void TtyWriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      return;
    }
  }
}

bool TtyStart(bool monochrome) {
  auto& s = State();
  if (s.active) return true;
  if (tcgetattr(STDIN_FILENO, &s.saved) != 0) return false;
  OpenInput();
  s.monochrome = monochrome;
  gSavedForCrash = s.saved;
  gCrashRestoreArmed = true;
  SetCrashRestoreHook(RestoreModeOnCrash);
  SetResizeHook(OnResize);
  SetContinueHook(OnContinue);
  EnterRawMode();
  s.active = true;
  s.entered = false;
  s.resized = true;
  s.shown.reset();
  s.bellsKnown = false;
  return true;
}

void TtyStop() {
  auto& s = State();
  if (!s.active) return;
  if (s.entered) TtyWriteAll(STDOUT_FILENO, kTtyLeaveSequence);
  s.entered = false;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &s.saved);
  gCrashRestoreArmed = false;
  SetCrashRestoreText(nullptr);
  CloseInput();
  s.active = false;
  s.shown.reset();
  s.notice.reset();
  s.pending.clear();
}

void TtyPresent(const Screen& screen) {
  auto& s = State();
  if (!s.active) return;
  if (s.continued.exchange(false)) {  // back from a stop: the shell had the terminal
    EnterRawMode();
    s.entered = false;
    s.shown.reset();
  }
  if (s.resized.exchange(false)) {
    ReadSize();
    s.shown.reset();  // terminals reflow or clear on resize
  }
  if (!LargeEnough()) {
    ShowSizeNotice();
    return;
  }
  s.notice.reset();
  TtyState::Stamp stamp{screen.changeCount, screen.winX1,       screen.winY1,    screen.curX,
                        screen.curY,        screen.cursorShape, screen.bellCount};
  if (s.shown && s.shownStamp == stamp) return;
  s.shownStamp = stamp;
  std::string out = EnterSequenceIfDue();
  if (s.bellsKnown && screen.bellCount != s.bellsShown) out += '\a';
  s.bellsShown = screen.bellCount;
  s.bellsKnown = true;
  Frame next = FrameOf(screen);
  out += RenderFrame(s.shown ? &*s.shown : nullptr, next, {s.monochrome});
  if (!out.empty()) TtyWriteAll(STDOUT_FILENO, out);
  s.shown = next;
}

void TtyForgetFrame() { State().shown.reset(); }

ParsedInput TtyReadInput() {
  auto& s = State();
  if (!s.active) return {};
  ReadBytes();
  ParsedInput in = ParsePending();
  WatchForLeaveKeys(in);
  return in;
}

int TtyInputFd() { return State().inFd; }

uint64_t TtyInputReads() { return State().reads; }

int TtyEscapeTimerMillis() {
  auto& s = State();
  if (s.pending.empty()) return -1;
  int64_t left = kEscapeTimeoutMillis - (MonotonicMillis() - s.pendingSince);
  return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace host
