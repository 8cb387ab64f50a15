#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/terminal.h"
#include "platform/wait.h"
#include "tests/support/scripted_input.h"

namespace {

using host::WaitForInput;
using host::WaitResult;

class WaitTest : public testing::Test {
 protected:
  void SetUp() override {
    host::TerminalStart({.forceHeadless = true});
    hosttest::ResetHeadless();
    host::ResetWait();
  }
  void TearDown() override {
    // Some tests here never choose a clock and need the real one, so a fake clock must not outlive
    // its test.
    host::UseRealClock();
    hosttest::ResetHeadless();
    host::ResetWait();
  }
};

TEST_F(WaitTest, FakeClockAdvancesByTheWholeWait) {
  host::UseFakeClock({});
  int64_t before = host::MonotonicMillis();
  EXPECT_EQ(WaitForInput(750), WaitResult::Timeout);
  EXPECT_EQ(host::MonotonicMillis() - before, 750);
}

// A wait without limit advances a fake clock by a fixed step; a negative time is no wait.
TEST_F(WaitTest, FakeClockStepsForAWaitWithoutLimit) {
  host::UseFakeClock({});
  const struct {
    int ms;
    int64_t advanced;
  } cases[] = {{host::kWaitForever, host::kFakeUnlimitedMs}, {-5, 0}, {0, 0}, {1, 1}};
  // Even a wait without limit ends as a timeout on the fake clock, so a loop built on it gets
  // control back instead of hanging.
  for (const auto& c : cases) {
    const int64_t before = host::MonotonicMillis();
    EXPECT_EQ(WaitForInput(c.ms), WaitResult::Timeout) << c.ms;
    EXPECT_EQ(host::MonotonicMillis() - before, c.advanced) << c.ms;
  }
}

TEST_F(WaitTest, WakeFromAnotherThreadEndsAWaitWithoutLimit) {
  std::thread waker([] {
    // The pause gives the main thread time to enter the wait. The result does not depend on it,
    // since an early wake would be kept.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    host::WakeWaiters();
  });
  EXPECT_EQ(WaitForInput(host::kWaitForever), WaitResult::Serial);
  // A thread object that is destroyed without being joined ends the whole program.
  waker.join();
}

TEST_F(WaitTest, WakeBeforeTheWaitReturnsAtOnce) {
  host::UseFakeClock({});
  int64_t before = host::MonotonicMillis();
  host::WakeWaiters();
  host::WakeWaiters();  // several wakes are one
  // The wait returns without moving the clock and uses up both wakes, so the next one runs to its
  // limit.
  EXPECT_EQ(WaitForInput(1000), WaitResult::Serial);
  EXPECT_EQ(host::MonotonicMillis(), before);
  EXPECT_EQ(WaitForInput(1000), WaitResult::Timeout);
}

TEST_F(WaitTest, WakeFromAnotherThreadEndsARealWait) {
  std::thread waker([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    host::WakeWaiters();
  });
  // Without the wake this would time out after a minute.
  EXPECT_EQ(WaitForInput(60000), WaitResult::Serial);
  waker.join();
}

// The output watch: a writer whose reader stalled gets its call once there is room, and
// the wait goes on; nothing pending, nothing watched.
struct OutputWatchState {
  bool pending = false;
  int readyCalls = 0;
};
OutputWatchState gWatch;

TEST_F(WaitTest, RoomForAWaitingOutputIsHandedToItsWriterAndTheWaitGoesOn) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
  const std::string page(4096, 'x');
  while (write(fds[1], page.data(), page.size()) > 0) {
  }
  for (bool pending : {false, true}) {
    SCOPED_TRACE(pending);
    gWatch = {pending, 0};
    host::SetOutputWatch({fds[1], [] { return gWatch.pending; },
                          [] {
                            ++gWatch.readyCalls;
                            gWatch.pending = false;  // the writer wrote what it had
                          }});
    std::thread reader([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      char buf[65536];
      while (read(fds[0], buf, sizeof buf) > 0) {
      }
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForInput(300), WaitResult::Timeout);
    // Not ended by the room that came after 50 ms (the wait counts whole milliseconds).
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    reader.join();
    EXPECT_EQ(gWatch.readyCalls, pending ? 1 : 0);
    while (write(fds[1], page.data(), page.size()) > 0) {
    }
  }
  host::SetOutputWatch({});
  close(fds[0]);
  close(fds[1]);
}

TEST_F(WaitTest, RealTimeoutDoesNotEndEarly) {
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForInput(30), WaitResult::Timeout);
  // Only the lower bound is checked, as a busy machine may make the wait longer. The time comes
  // from steady_clock and not from the clock under test.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

TEST_F(WaitTest, ScriptedInputIsReportedOnceUntilRead) {
  host::UseFakeClock({});
  hosttest::ScriptKeys({'a', 'b'});
  int64_t before = host::MonotonicMillis();
  EXPECT_EQ(WaitForInput(100), WaitResult::Key);
  EXPECT_EQ(host::MonotonicMillis(), before);
  // A loop that does not read the key must not spin: the next wait waits.
  EXPECT_EQ(WaitForInput(100), WaitResult::Timeout);
  EXPECT_EQ(host::MonotonicMillis() - before, 100);
  EXPECT_EQ(host::ReadKey(), 'a');
  // Reading 'a' makes the waiting input news again, so 'b' is reported at once. With both keys
  // read the wait runs its full time.
  EXPECT_EQ(WaitForInput(100), WaitResult::Key);
  EXPECT_EQ(host::ReadKey(), 'b');
  EXPECT_EQ(WaitForInput(100), WaitResult::Timeout);
}

}  // namespace
