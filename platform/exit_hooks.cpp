#include "platform/exit_hooks.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/wait.h"

namespace host {
namespace {

// The exit-hook list and the signal flags.
struct ExitState {
  std::mutex mutex;
  std::vector<std::function<void()>> hooks;
  bool atexitRegistered = false;
  bool handlersInstalled = false;
  bool running = false;
};

ExitState& State() {
  static ExitState* state = new ExitState;  // outlives static destructors run after atexit
  return *state;
}

// Touched from signal handlers: lock-free atomics and plain pointers only.
std::atomic<bool> gTerminationRequested{false};
std::atomic<bool> gReopenRequested{false};
std::atomic<const char*> gCrashText{nullptr};
std::atomic<void (*)()> gCrashHook{nullptr};
std::atomic<void (*)()> gResizeHook{nullptr};
std::atomic<void (*)()> gContinueHook{nullptr};

// SIGQUIT and SIGPIPE end the program too: their default action would leave the port in
// our mode and a log unwritten. A second SIGQUIT still gives its core dump.
constexpr int kTerminationSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// What each signal did before our handlers, so that a re-raised crash still reaches a
// sanitizer's or debugger's handler. Written once before the handlers go in.
struct sigaction gPrevious[NSIG];
std::atomic<bool> gExiting{false};

void CrashRestore() {
  if (auto hook = gCrashHook.load()) hook();
  if (const char* text = gCrashText.load()) {
    size_t left = strlen(text);
    while (left > 0) {
      ssize_t n = write(STDOUT_FILENO, text, left);
      if (n <= 0) break;
      text += n;
      left -= static_cast<size_t>(n);
    }
  }
}

void Reraise(int sig) {
  struct sigaction next = gPrevious[sig];
  if (!(next.sa_flags & SA_SIGINFO) && next.sa_handler == SIG_IGN) {
    next = {};
    next.sa_handler = SIG_DFL;
    sigemptyset(&next.sa_mask);
  }
  sigaction(sig, &next, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

void OnCrashSignal(int sig) {
  CrashRestore();
  Reraise(sig);
}

void OnTerminationSignal(int sig) {
  // A second request while the first is still pending means the program did not listen:
  // restore the terminal and end as the signal says.
  if (gTerminationRequested.exchange(true)) {
    CrashRestore();
    Reraise(sig);
    return;
  }
  WakeWaitersFromSignal();
}

void OnReopenSignal(int) {
  gReopenRequested = true;
  WakeWaitersFromSignal();
}

void OnResizeSignal(int) {
  if (auto hook = gResizeHook.load()) hook();
  WakeWaitersFromSignal();
}

void OnContinueSignal(int) {
  if (auto hook = gContinueHook.load()) hook();
  WakeWaitersFromSignal();
}

void Install(int sig, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, &gPrevious[sig]);
}

void RunHooksAtExit() {
  gExiting = true;
  RunExitHooks();
}

}  // namespace

void AddExitHook(std::function<void()> hook) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.hooks.push_back(std::move(hook));
  if (!s.atexitRegistered) {
    s.atexitRegistered = true;
    std::atexit(RunHooksAtExit);
  }
}

void RunExitHooks() {
  auto& s = State();
  for (;;) {
    std::function<void()> hook;
    {
      std::lock_guard lock(s.mutex);
      if (s.hooks.empty()) return;
      hook = std::move(s.hooks.back());
      s.hooks.pop_back();
    }
    hook();
  }
}

void ResetExitHooks() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.hooks.clear();
  gTerminationRequested = false;
  gReopenRequested = false;
  gExiting = false;
}

void ExitProgram(int code) {
  // From inside an exit hook (the process is already ending) exit() must not run again.
  bool again = gExiting.exchange(true);
  RunExitHooks();
  std::fflush(nullptr);
  if (again) _exit(code);
  std::exit(code);
}

void InstallSignalHandlers() {
  {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (s.handlersInstalled) return;
    s.handlersInstalled = true;
  }
  for (int sig : kTerminationSignals) {
    // A signal the caller ignores (nohup) stays ignored.
    struct sigaction current {};
    sigaction(sig, nullptr, &current);
    if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;
    Install(sig, OnTerminationSignal, 0);
  }
  for (int sig : kCrashSignals) Install(sig, OnCrashSignal, SA_NODEFER);
  Install(SIGWINCH, OnResizeSignal, SA_RESTART);
  Install(SIGCONT, OnContinueSignal, SA_RESTART);
}

void CatchReopenSignal() { Install(SIGUSR1, OnReopenSignal, SA_RESTART); }

bool TerminationRequested() { return gTerminationRequested.load(); }
void ClearTerminationRequest() { gTerminationRequested = false; }
void RequestTermination() {
  gTerminationRequested = true;
  WakeWaiters();
}

bool TakeReopenRequest() { return gReopenRequested.exchange(false); }

void SetCrashRestoreText(const char* text) { gCrashText = text; }
void SetCrashRestoreHook(void (*hook)()) { gCrashHook = hook; }
void SetResizeHook(void (*hook)()) { gResizeHook = hook; }
void SetContinueHook(void (*hook)()) { gContinueHook = hook; }

}  // namespace host
