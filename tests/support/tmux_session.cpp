/*
 * Runs a shell command inside tmux for a test, types into it, reads its screen and learns how it
 * ended. The constructor picks a private socket name and starts the server; after that Tmux builds
 * a command line for this socket, and Run starts it as a child and collects its output and exit
 * status. What a test waits for is polled through PollUntil. The exit status takes another path:
 * the shell in the pane writes it to a status file, which ExitCode reads.
 */
#include "tests/support/tmux_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace e2e {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(50);
constexpr const char* kTarget = "main";

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;
};

// Reads both pipes to their end; poll keeps a full stderr pipe from blocking the child.
void ReadBoth(int outFd, int errFd, RunResult& result) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  char buf[4096];
  while (open > 0) {
    // No timeout: the loop ends when both pipes are closed, so it lasts as long as a process holds
    // a write end.
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      // poll ignores a negative descriptor, so a finished pipe stays in the array without waking
      // the loop again.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // End of file and a real read error both retire the pipe; an interrupted read leaves it in
        // place for the next round.
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

// Runs argv without a shell; stdout and stderr are collected apart.
RunResult Run(const std::vector<std::string>& args) {
  RunResult result;
  int outFds[2], errFds[2];
  if (pipe(outFds) != 0) return result;
  if (pipe(errFds) != 0) {
    close(outFds[0]);
    close(outFds[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the order they are added, so both dup2 calls must come before the closes of
  // the same descriptors.
  posix_spawn_file_actions_adddup2(&actions, outFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errFds[1], STDERR_FILENO);
  for (int fd : {outFds[0], outFds[1], errFds[0], errFds[1]})
    posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<char*> argv;
  // The pointers refer to the strings in args, which outlive the spawn; the cast only meets the
  // char* signature.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its own write ends before reading, or the pipes would never report end of
  // file and ReadBoth would hang.
  close(outFds[1]);
  close(errFds[1]);
  if (rc != 0) {
    // posix_spawnp returns the error number instead of setting errno, hence strerror(rc).
    result.err = "cannot start " + args[0] + ": " + std::strerror(rc);
  } else {
    ReadBoth(outFds[0], errFds[0], result);
  }
  close(outFds[0]);
  close(errFds[0]);
  int wstatus = -1;
  if (rc == 0) {
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
  }
  // -1 stands for a child that was not started or that a signal ended; otherwise this is its exit
  // code.
  result.status = rc == 0 && WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return result;
}

// The pid separates test processes running at once, the counter separates sessions within one
// process, and the clock digits make a clash with a left-over socket of a reused pid unlikely.
std::string UniqueSocket() {
  static std::atomic<int> counter{0};
  return "cmtest-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000);
}

std::string TempDir() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

// A single quote cannot stand inside single quotes, so each one closes the quoting, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'. An empty word becomes '', which the
// shell still sees as one word.
std::string ShellQuote(const std::string& word) {
  std::string out = "'";
  for (char c : word) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

std::string BuildPath(const std::string& relative) {
  const char* dir = std::getenv("CM_BUILD_DIR");
  return std::string(dir ? dir : ".") + "/" + relative;
}

std::string SourcePath(const std::string& relative) {
  const char* dir = std::getenv("CM_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/" + relative;
}

TmuxSession::TmuxSession(const std::string& command, const TmuxOptions& options)
    : socket_(UniqueSocket()), statusFile_(TempDir() + "/" + socket_ + ".status") {
  std::remove(statusFile_.c_str());
  // The newline before the brace ends the command even if its last line is a shell comment. The
  // status goes to a .tmp file that mv then renames, so ExitCode cannot see a half-written number.
  // The sleep replaces the shell and keeps the pane readable.
  std::string wrapped = "{ " + command + "\n}; echo $? > " + ShellQuote(statusFile_) + ".tmp; mv " +
                        ShellQuote(statusFile_ + ".tmp") + " " + ShellQuote(statusFile_) +
                        "; exec sleep 86400";
  // A lone ";" argument separates tmux commands within one call. The status line is turned off
  // before the session exists, so the pane gets all the requested rows instead of losing one to
  // it.
  std::vector<std::string> args = {"start-server",
                                   ";",
                                   "set-option",
                                   "-g",
                                   "status",
                                   "off",
                                   ";",
                                   "new-session",
                                   "-d",
                                   "-s",
                                   kTarget,
                                   "-x",
                                   std::to_string(options.cols),
                                   "-y",
                                   std::to_string(options.rows)};
  if (!options.workDir.empty()) {
    args.push_back("-c");
    args.push_back(options.workDir);
  }
  for (const auto& [name, value] : options.env) {
    args.push_back("-e");
    args.push_back(name + "=" + value);
  }
  args.push_back(wrapped);
  int status = 0;
  std::string error;
  Tmux(args, &status, &error);
  // A failed start marks the test as failed but does not throw; the object still exists and
  // Started() tells the test.
  started_ = status == 0;
  if (!started_) ADD_FAILURE() << "tmux new-session failed (exit " << status << "): " << error;
}

TmuxSession::~TmuxSession() {
  Tmux({"kill-server"});
  std::remove(statusFile_.c_str());
}

namespace {

// Polls `done` about every 50 ms until it holds or the time is up.
template <typename Pred>
bool PollUntil(Pred done, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // The condition is tested before the clock, so it is checked at least once even with a timeout
    // of 0.
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

}  // namespace

// The first "-u" belongs to env and removes TMUX, so that tmux does not take the call for one
// nested in the session the tests may be run from; the second is tmux's own.
std::string TmuxSession::Tmux(std::vector<std::string> args, int* status,
                              std::string* error) const {
  // -u: UTF-8 both ways; -f /dev/null: no user configuration.
  std::vector<std::string> full = {"env", "-u",        "TMUX", "tmux", "-u",
                                   "-f",  "/dev/null", "-L",   socket_};
  full.insert(full.end(), args.begin(), args.end());
  RunResult result = Run(full);
  if (status) *status = result.status;
  if (error) *error = Trimmed(result.err);
  return result.out;
}

// Opens the pane's terminal from the test process and looks at its mode flags. The path is kept
// after the first successful query, so later polls save a tmux call. Any failure counts as "not
// yet", which lets the caller poll on.
bool TmuxSession::KeysAreRead() const {
  if (paneTty_.empty()) paneTty_ = PaneFormat("#{pane_tty}");
  if (paneTty_.empty()) return false;
  // O_NOCTTY keeps the pane's terminal from becoming the controlling terminal of the test.
  int fd = open(paneTty_.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  termios mode{};
  bool raw = tcgetattr(fd, &mode) == 0 && (mode.c_lflag & (ICANON | ECHO)) == 0;
  close(fd);
  return raw;
}

bool TmuxSession::WaitForKeyboard(int timeoutMs) const {
  return PollUntil([&] { return KeysAreRead(); }, timeoutMs);
}

bool TmuxSession::Send(const std::vector<std::string>& args, const std::string& what) const {
  // Keys typed before the program reads its terminal raw would meet the line discipline.
  if (!WaitForKeyboard()) {
    ADD_FAILURE() << "tmux: the program never read its keys raw, not sent: " << what;
    return false;
  }
  int status = -1;
  std::string error;
  Tmux(args, &status, &error);
  if (status != 0) {
    ADD_FAILURE() << "tmux send-keys failed (exit " << status << ") for " << what << ": " << error;
    return false;
  }
  return true;
}

bool TmuxSession::SendKeys(const std::vector<std::string>& keyNames) const {
  std::vector<std::string> args = {"send-keys", "-t", kTarget};
  args.insert(args.end(), keyNames.begin(), keyNames.end());
  std::string what = "keys";
  for (const std::string& k : keyNames) what += " " + k;
  return Send(args, what);
}

// -l sends the text literally; without it a word such as Enter would be taken as a key name.
bool TmuxSession::SendText(const std::string& text) const {
  return Send({"send-keys", "-t", kTarget, "-l", text}, "text \"" + text + "\"");
}

bool TmuxSession::SendBytes(std::string_view bytes) const {
  std::vector<std::string> args = {"send-keys", "-t", kTarget, "-H"};
  // Going through unsigned char keeps bytes from 0x80 up at two digits: 0xC3 gives "c3", where a
  // negative char would be widened to "ffffffc3" and cut off.
  for (unsigned char c : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", c);
    args.push_back(hex);
  }
  std::string what = "bytes";
  for (size_t i = 3; i < args.size(); ++i) what += " " + args[i];
  return Send(args, what);
}

void TmuxSession::Resize(int cols, int rows) const {
  Tmux({"resize-window", "-t", kTarget, "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

std::string TmuxSession::Capture(bool escapes) const {
  std::vector<std::string> args = {"capture-pane", "-p", "-t", kTarget};
  if (escapes) args.push_back("-e");
  return Tmux(args);
}

// Rows are joined by newlines in the capture, so a text that wraps onto the next row is not found.
bool TmuxSession::WaitForText(const std::string& text, int timeoutMs) const {
  return PollUntil([&] { return Capture().find(text) != std::string::npos; }, timeoutMs);
}

bool TmuxSession::WaitForTextGone(const std::string& text, int timeoutMs) const {
  return PollUntil([&] { return Capture().find(text) == std::string::npos; }, timeoutMs);
}

bool TmuxSession::WaitForFormat(const std::string& format, const std::string& value,
                                int timeoutMs) const {
  return PollUntil([&] { return PaneFormat(format) == value; }, timeoutMs);
}

std::string TmuxSession::PaneFormat(const std::string& format) const {
  return Trimmed(Tmux({"display-message", "-p", "-t", kTarget, format}));
}

std::optional<int> TmuxSession::ExitCode() const {
  std::FILE* f = std::fopen(statusFile_.c_str(), "r");
  if (!f) return std::nullopt;
  int code = -1;
  int got = std::fscanf(f, "%d", &code);
  std::fclose(f);
  if (got != 1) return std::nullopt;
  return code;
}

std::optional<int> TmuxSession::WaitForExit(int timeoutMs) const {
  // The result of the poll is not needed: ExitCode is read once more and gives nothing if the time
  // ran out.
  PollUntil([&] { return ExitCode().has_value(); }, timeoutMs);
  return ExitCode();
}

std::optional<int> TmuxSession::FindProcess(const std::string& name) const {
  std::string pane = PaneFormat("#{pane_pid}");
  if (pane.empty()) return std::nullopt;
  // -P limits the search to direct children of the pane's process. With several matches pgrep
  // prints one pid per line, and atoi stops at the first newline, so the first one is returned.
  std::string out = Run({"pgrep", "-P", pane, "-x", name}).out;
  if (out.empty()) return std::nullopt;
  return std::atoi(out.c_str());
}

}  // namespace e2e
