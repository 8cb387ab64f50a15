#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Drives a command in a detached tmux session for end-to-end tests.
//
//   e2e::TmuxSession tmux(e2e::BuildPath("tests/e2e/prog_keyecho"));
//   ASSERT_TRUE(tmux.WaitForText("F10"));
//   tmux.SendKeys({"F1"});                  // tmux key names: F1, M-F1, BTab, Up, Escape, Enter,
//   C-c tmux.SendText("\xC3\xA4");              // literal text (UTF-8)
//   tmux.SendBytes("\x1b[<0;10;5M");        // raw bytes, e.g. SGR mouse reports
//   std::string screen = tmux.Capture();    // the pane as text; Capture(true) keeps colours
//   std::optional<int> code = tmux.WaitForExit();
//
// Every session runs on a private server (`tmux -L <unique name>`), so tests may run in
// parallel; the destructor kills that server. The command runs under sh, which stores its
// exit status (128 + n after signal n) in a file and then keeps the pane open, so the text
// the command leaves behind stays readable (a pane that dies at once may lose its last output).
namespace e2e {

struct TmuxOptions {
  int cols = 80;
  int rows = 25;
  std::vector<std::pair<std::string, std::string>> env;  // extra environment of the command
  std::string workDir;                                   // empty: the test's own
};

class TmuxSession {
 public:
  // `command` is a shell command line, run by sh in the pane.
  explicit TmuxSession(const std::string& command, const TmuxOptions& options = {});
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool Started() const { return started_; }
  const std::string& SocketName() const { return socket_; }

  // Each send waits until the program reads its terminal raw, then checks tmux's exit
  // status: a key that was never delivered fails the test with tmux's own message.
  bool SendKeys(const std::vector<std::string>& keyNames) const;
  bool SendText(const std::string& text) const;
  bool SendBytes(std::string_view bytes) const;
  // Polls until the pane's terminal is in raw mode (no ICANON, no ECHO): the program has
  // taken over its keyboard. False after the timeout.
  bool WaitForKeyboard(int timeoutMs = 10000) const;
  void Resize(int cols, int rows) const;

  // The visible pane, one line per row (trailing blanks dropped by tmux). With `escapes`
  // the text keeps tmux's SGR sequences for colours and styles.
  std::string Capture(bool escapes = false) const;
  // Polls the pane about every 50 ms until `text` shows; false after the timeout.
  bool WaitForText(const std::string& text, int timeoutMs = 10000) const;
  // Polls until the text no longer shows.
  bool WaitForTextGone(const std::string& text, int timeoutMs = 10000) const;

  // A format value of the pane, e.g. "#{alternate_on}" or "#{cursor_x}".
  std::string PaneFormat(const std::string& format) const;
  // Polls until PaneFormat(format) == value; false after the timeout.
  bool WaitForFormat(const std::string& format, const std::string& value,
                     int timeoutMs = 10000) const;
  // The exit status once the command has ended; nothing while it runs.
  std::optional<int> ExitCode() const;
  std::optional<int> WaitForExit(int timeoutMs = 10000) const;
  // The pid of a process named `name` (as pgrep -x sees it) started by the pane's shell,
  // e.g. to send it a signal; nothing when there is none.
  std::optional<int> FindProcess(const std::string& name) const;

 private:
  std::string Tmux(std::vector<std::string> args, int* status = nullptr,
                   std::string* error = nullptr) const;
  bool Send(const std::vector<std::string>& args, const std::string& what) const;
  bool KeysAreRead() const;

  std::string socket_;
  std::string statusFile_;
  mutable std::string paneTty_;
  bool started_ = false;
};

// A path under the build directory (CM_BUILD_DIR) or the source directory (CM_SOURCE_DIR).
std::string BuildPath(const std::string& relative);
std::string SourcePath(const std::string& relative);
// Quotes a word for sh.
std::string ShellQuote(const std::string& word);

}  // namespace e2e
