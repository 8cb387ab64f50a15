#pragma once
#include <limits>

// The one blocking primitive: every loop that polls waits here when nothing is pending.
namespace host {

enum class WaitResult { Key, Serial, Timeout };

// Presents the screen, then blocks until terminal input, a WakeWaiters() call (serial
// bytes) or the time is up (a negative time counts as 0; kWaitForever sets no limit). With
// the fake clock it never sleeps: it advances the clock by the full time (by
// kFakeUnlimitedMs without a limit) when nothing is pending. Returns Key also when a
// headless script is pending.
WaitResult WaitForInput(int milliseconds);
constexpr int kWaitForever = std::numeric_limits<int>::max();
constexpr int kFakeUnlimitedMs = 1000;

// Thread-safe: wakes a WaitForInput in progress (or makes the next one return at once).
void WakeWaiters();
// The same, safe to call from a signal handler (no allocation, no locks).
void WakeWaitersFromSignal();
// A descriptor the real wait also watches for room to write while pending() says there is
// output for it; ready() (which must not block) is called when there is room or an error.
// The wait goes on after it. fd -1 watches nothing.
struct OutputWatch {
  int fd = -1;
  bool (*pending)() = nullptr;
  void (*ready)() = nullptr;
};
void SetOutputWatch(const OutputWatch& watch);

// For tests: forgets a pending wake-up and the wait bookkeeping.
void ResetWait();

}  // namespace host
