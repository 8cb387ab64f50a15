#include "platform/wait.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "platform/clock.h"
#include "platform/terminal.h"

namespace host {
namespace {

// The wake channel (an eventfd, written by WakeWaiters and by signal handlers) and the
// bookkeeping that keeps a loop from spinning on input it never reads.
struct WaitState {
  std::atomic<int> wakeFd{-1};
  bool keyReported = false;
  uint64_t consumedAtReport = 0;
  OutputWatch output;
};

WaitState& State() {
  static WaitState state;
  return state;
}

int WakeFd() {
  auto& s = State();
  int fd = s.wakeFd.load();
  if (fd < 0) {
    int created = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (s.wakeFd.compare_exchange_strong(fd, created)) return created;
    close(created);
  }
  return s.wakeFd.load();
}

// Created before main so that signal handlers always find it.
const int kWakeFdAtStart = WakeFd();

bool DrainWake() {
  uint64_t value = 0;
  return read(WakeFd(), &value, sizeof value) == static_cast<ssize_t>(sizeof value);
}

// Queued input counts once: a second wait without any reading in between blocks as usual.
bool ReportQueuedInput() {
  auto& s = State();
  if (!TerminalInputPending()) return false;
  uint64_t consumed = TerminalInputConsumed();
  if (s.keyReported && s.consumedAtReport == consumed) return false;
  s.keyReported = true;
  s.consumedAtReport = consumed;
  return true;
}

bool TtyReadable() {
  int fd = TerminalInputFd();
  if (fd < 0) return false;
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP));
}

pollfd OutputPoll() {
  const OutputWatch& w = State().output;
  const bool watched = w.fd >= 0 && w.pending && w.ready && w.pending();
  return {watched ? w.fd : -1, POLLOUT, 0};
}

WaitResult WaitFake(int milliseconds) {
  if (DrainWake()) return WaitResult::Serial;
  if (TtyReadable() && PumpTerminalInput()) return WaitResult::Key;
  AdvanceFakeClock(milliseconds == kWaitForever ? kFakeUnlimitedMs : milliseconds);
  if (TerminalInputTimerMillis() >= 0 && PumpTerminalInput()) return WaitResult::Key;
  return WaitResult::Timeout;
}

// Milliseconds to the deadline, -1 (poll's "no limit") without one.
int64_t MillisLeft(int64_t deadline) {
  return deadline < 0 ? -1 : std::max<int64_t>(deadline - MonotonicMillis(), 0);
}

WaitResult WaitReal(int milliseconds) {
  const int64_t deadline =
      milliseconds == kWaitForever ? -1 : MonotonicMillis() + std::max(milliseconds, 0);
  for (;;) {
    int64_t left = MillisLeft(deadline);
    int timer = TerminalInputTimerMillis();
    int timeout =
        static_cast<int>(timer < 0 ? left : (left < 0 ? timer : std::min<int64_t>(left, timer)));
    pollfd fds[3] = {{WakeFd(), POLLIN, 0}, {TerminalInputFd(), POLLIN, 0}, OutputPoll()};
    int n = poll(fds, 3, timeout);  // poll passes over a negative descriptor
    if (n > 0 && fds[2].revents != 0) State().output.ready();
    if (n > 0 && (fds[0].revents & POLLIN)) {
      DrainWake();
      return WaitResult::Serial;
    }
    bool ttyReady = n > 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR));
    if ((ttyReady || timer >= 0) && PumpTerminalInput()) return WaitResult::Key;
    if (ttyReady && (fds[1].revents & (POLLHUP | POLLERR))) {
      // The terminal is gone: sleep out the time instead of waking on the hang-up forever.
      poll(fds, 1, static_cast<int>(MillisLeft(deadline)));
      return WaitResult::Timeout;
    }
    if (n < 0) Present();  // a signal: a resize or a continue wants a redraw
    if (deadline >= 0 && MonotonicMillis() >= deadline) return WaitResult::Timeout;
  }
}

}  // namespace

WaitResult WaitForInput(int milliseconds) {
  Present();
  if (ReportQueuedInput()) return WaitResult::Key;
  return FakeClockActive() ? WaitFake(milliseconds) : WaitReal(milliseconds);
}

void WakeWaiters() { WakeWaitersFromSignal(); }

void WakeWaitersFromSignal() {
  int fd = State().wakeFd.load();
  if (fd < 0) return;
  uint64_t one = 1;
  ssize_t ignored = write(fd, &one, sizeof one);
  (void)ignored;
}

void SetOutputWatch(const OutputWatch& watch) { State().output = watch; }

void ResetWait() {
  DrainWake();
  State().keyReported = false;
  State().consumedAtReport = 0;
}

}  // namespace host
