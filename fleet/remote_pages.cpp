#include "fleet/remote_pages.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/exit_hooks.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "toolkit/input_events.h"

namespace fleet {
namespace {

bool Executable(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) && access(path.c_str(), X_OK) == 0;
}

// The screen as it is, then blank: a blank screen leaves nothing on the normal screen when
// the terminal is handed over.
host::Screen LeaveTerminal() {
  const host::Screen kept = host::ActiveScreen();
  host::ActiveScreen().Reset();
  host::TerminalStop();
  return kept;
}

void TakeTerminalBack(const host::Screen& kept) {
  host::TerminalStart();
  host::ActiveScreen() = kept;
  // The child drew over everything and read the keys: draw all again, forget its input.
  host::ResetTerminalInput();
  tk::ResetInput();
}

pid_t StartChild(const std::string& program, const std::vector<std::string>& words,
                 std::string& error) {
  std::vector<std::string> args{program};
  args.insert(args.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (pid < 0) error = std::string("cannot start ") + program + ": " + strerror(errno);
  return pid;
}

// Blocks until the child ends: a poll on its pid descriptor, woken by our own signals too.
int WaitChild(pid_t pid) {
  const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  bool passedOn = false;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, fd >= 0 ? WNOHANG : 0);
    if (done == pid || (done < 0 && errno != EINTR)) {
      if (fd >= 0) close(fd);
      if (done != pid) return 1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (host::TerminationRequested() && !passedOn) {
      kill(pid, SIGTERM);
      passedOn = true;
    }
    if (fd >= 0) {
      pollfd p{fd, POLLIN, 0};
      poll(&p, 1, -1);
    }
  }
}

}  // namespace

std::string ChargerUrl(const mon::BrokerOptions& broker, const std::string& prefix) {
  std::string url = broker.tls ? "mqtts://" : "mqtt://";
  if (!broker.user.empty()) url += broker.user + "@";
  // An address of six groups keeps its brackets in the host.
  return url + broker.host + ":" + std::to_string(broker.port) + "/" + prefix;
}

std::string MonitorProgram(const std::string& selfPath) {
  const std::filesystem::path dir = std::filesystem::path(selfPath).parent_path();
  for (const std::filesystem::path& candidate :
       {dir / "charger-monitor", dir / "monitor", dir / ".." / "monitor" / "monitor"})
    if (Executable(candidate)) return candidate.lexically_normal().string();
  return "";
}

PagesRun RunRemotePages(const std::string& program, const std::vector<std::string>& words) {
  PagesRun run;
  const host::Screen kept = LeaveTerminal();
  const pid_t pid = StartChild(program, words, run.error);
  if (pid > 0) {
    run.started = true;
    run.exitCode = WaitChild(pid);
  }
  TakeTerminalBack(kept);
  return run;
}

}  // namespace fleet
