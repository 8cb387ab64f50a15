#include "tests/support/tmux_session.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace e2e {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(50);
constexpr const char* kTarget = "main";

// Runs argv without a shell and returns its stdout.
std::string Run(const std::vector<std::string>& args, int* status) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    if (status) *status = -1;
    return {};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while (rc == 0 && (n = read(pipeFds[0], buf, sizeof buf)) != 0) {
    if (n > 0) out.append(buf, static_cast<size_t>(n));
    else if (errno != EINTR) break;
  }
  close(pipeFds[0]);
  int wstatus = -1;
  if (rc == 0) waitpid(pid, &wstatus, 0);
  if (status) *status = rc == 0 && WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return out;
}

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

std::string ShellQuote(const std::string& word) {
  std::string out = "'";
  for (char c : word) {
    if (c == '\'') out += "'\\''";
    else out += c;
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
  std::string wrapped = "{ " + command + "\n}; echo $? > " + ShellQuote(statusFile_) +
                        ".tmp; mv " + ShellQuote(statusFile_ + ".tmp") + " " +
                        ShellQuote(statusFile_) + "; exec sleep 86400";
  std::vector<std::string> args = {"start-server", ";", "set-option", "-g", "status", "off", ";",
                                   "new-session", "-d", "-s", kTarget,
                                   "-x", std::to_string(options.cols),
                                   "-y", std::to_string(options.rows)};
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
  Tmux(args, &status);
  started_ = status == 0;
}

TmuxSession::~TmuxSession() {
  Tmux({"kill-server"});
  std::remove(statusFile_.c_str());
}

std::string TmuxSession::Tmux(std::vector<std::string> args, int* status) const {
  // -u: UTF-8 both ways; -f /dev/null: no user configuration.
  std::vector<std::string> full = {"env", "-u", "TMUX", "tmux", "-u", "-f", "/dev/null",
                                   "-L", socket_};
  full.insert(full.end(), args.begin(), args.end());
  return Run(full, status);
}

void TmuxSession::SendKeys(const std::vector<std::string>& keyNames) const {
  std::vector<std::string> args = {"send-keys", "-t", kTarget};
  args.insert(args.end(), keyNames.begin(), keyNames.end());
  Tmux(args);
}

void TmuxSession::SendText(const std::string& text) const {
  Tmux({"send-keys", "-t", kTarget, "-l", text});
}

void TmuxSession::SendBytes(std::string_view bytes) const {
  std::vector<std::string> args = {"send-keys", "-t", kTarget, "-H"};
  for (unsigned char c : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", c);
    args.push_back(hex);
  }
  Tmux(args);
}

void TmuxSession::Resize(int cols, int rows) const {
  Tmux({"resize-window", "-t", kTarget, "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

std::string TmuxSession::Capture(bool escapes) const {
  std::vector<std::string> args = {"capture-pane", "-p", "-t", kTarget};
  if (escapes) args.push_back("-e");
  return Tmux(args);
}

namespace {

// Polls `done` about every 50 ms until it holds or the time is up.
template <typename Pred>
bool PollUntil(Pred done, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

}  // namespace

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
  PollUntil([&] { return ExitCode().has_value(); }, timeoutMs);
  return ExitCode();
}

std::optional<int> TmuxSession::FindProcess(const std::string& name) const {
  std::string pane = PaneFormat("#{pane_pid}");
  if (pane.empty()) return std::nullopt;
  std::string out = Run({"pgrep", "-P", pane, "-x", name}, nullptr);
  if (out.empty()) return std::nullopt;
  return std::atoi(out.c_str());
}

}  // namespace e2e
