/*
 * Checks what runs when the program ends: exit hooks on an orderly exit, and the restore hook on a
 * crash or a repeated termination signal. The death tests do this in a child process, and the
 * parent compares its exit code or signal and what it wrote to stderr. Distinct exit codes carry
 * the child's findings back, as its variables are out of the parent's reach.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/exit_hooks.h"

namespace {

// Uses write rather than stdio because it is also called from signal handlers and just before
// _exit, which does not flush stdio buffers.
void Say(const char* text) {
  ssize_t ignored = write(STDERR_FILENO, text, strlen(text));
  (void)ignored;
}

class ExitHooksDeathTest : public testing::Test {
 protected:
  // The threadsafe style starts the test binary afresh for each child instead of only forking, so
  // the child does not inherit other threads' half-finished state.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The anchors in the pattern prove that each hook ran exactly once; a second run would add text
// after "first".
TEST_F(ExitHooksDeathTest, ExitProgramRunsHooksOnceInReverseOrder) {
  EXPECT_EXIT(
      {
        host::AddExitHook([] { Say("first"); });
        host::AddExitHook([] { Say("second,"); });
        host::ExitProgram(3);
      },
      testing::ExitedWithCode(3), "^second,first$");
}

TEST_F(ExitHooksDeathTest, NormalExitRunsHooks) {
  EXPECT_EXIT(
      {
        host::AddExitHook([] { Say("closed"); });
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^closed$");
}

TEST_F(ExitHooksDeathTest, HookAddedByAHookStillRuns) {
  EXPECT_EXIT(
      {
        host::AddExitHook([] {
          Say("outer,");
          host::AddExitHook([] { Say("inner"); });
        });
        host::ExitProgram(1);
      },
      testing::ExitedWithCode(1), "^outer,inner$");
}

// The exit under way has code 0, but the call inside the hook replaces it with 4. The hook still
// waiting runs all the same.
TEST_F(ExitHooksDeathTest, ExitProgramInsideAHookEndsWithItsCode) {
  EXPECT_EXIT(
      {
        host::AddExitHook([] { Say("last"); });
        host::AddExitHook([] {
          Say("inner,");
          host::ExitProgram(4);
        });
        std::exit(0);
      },
      testing::ExitedWithCode(4), "^inner,last$");
}

// Ignoring SIGHUP before the handlers are installed is what nohup does. Code 6 shows that the flag
// stayed clear.
TEST_F(ExitHooksDeathTest, IgnoredHangupStaysIgnored) {
  EXPECT_EXIT(
      {
        signal(SIGHUP, SIG_IGN);
        host::InstallSignalHandlers();
        raise(SIGHUP);
        std::exit(host::TerminationRequested() ? 1 : 6);
      },
      testing::ExitedWithCode(6), "");
}

// The first signal only sets the flag, so raise returns and the program can end through its hooks.
TEST_F(ExitHooksDeathTest, TerminationSignalSetsTheFlag) {
  EXPECT_EXIT(
      {
        host::InstallSignalHandlers();
        host::AddExitHook([] { Say("orderly"); });
        raise(SIGTERM);
        host::ExitProgram(host::TerminationRequested() ? 7 : 1);
      },
      testing::ExitedWithCode(7), "^orderly$");
}

TEST_F(ExitHooksDeathTest, EachTerminationSignalIsAFlag) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE}) {
    EXPECT_EXIT(
        {
          host::InstallSignalHandlers();
          raise(sig);
          std::exit(host::TerminationRequested() ? 9 : 1);
        },
        testing::ExitedWithCode(9), "")
        << sig;
  }
}

// A program that does not react to the flag can still be ended: the second signal restores and
// then kills with SIGTERM, so exit is not reached.
TEST_F(ExitHooksDeathTest, SecondTerminationSignalEndsWithRestore) {
  EXPECT_EXIT(
      {
        host::InstallSignalHandlers();
        host::SetCrashRestoreHook([] { Say("restored"); });
        raise(SIGTERM);
        raise(SIGTERM);
        std::exit(0);
      },
      testing::KilledBySignal(SIGTERM), "^restored$");
}

TEST_F(ExitHooksDeathTest, CrashSignalRestoresAndReraises) {
  for (int sig : {SIGSEGV, SIGABRT, SIGFPE}) {
    EXPECT_EXIT(
        {
          signal(sig, SIG_DFL);  // no sanitizer's handler in between
          host::InstallSignalHandlers();
          host::SetCrashRestoreHook([] { Say("restored"); });
          raise(sig);
          std::exit(0);
        },
        testing::KilledBySignal(sig), "restored")
        << sig;
  }
}

// The earlier handler must be in place before InstallSignalHandlers, which keeps it and passes the
// crash on after the restore hook.
TEST_F(ExitHooksDeathTest, CrashReachesTheHandlerThatWasThereBefore) {
  EXPECT_EXIT(
      {
        signal(SIGSEGV, [](int) {
          Say("previous");
          _exit(42);
        });
        host::InstallSignalHandlers();
        host::SetCrashRestoreHook([] { Say("restored,"); });
        raise(SIGSEGV);
        std::exit(0);
      },
      testing::ExitedWithCode(42), "^restored,previous$");
}

// Runs in the test process itself, so it first clears the list and at the end the termination
// flag. The hook refers to the local counter and must be gone from the list before the test
// returns.
TEST(ExitHooks, RunExitHooksEmptiesTheList) {
  host::ResetExitHooks();
  int runs = 0;
  host::AddExitHook([&] { ++runs; });
  host::RunExitHooks();
  host::RunExitHooks();
  EXPECT_EQ(runs, 1);
  host::RequestTermination();
  EXPECT_TRUE(host::TerminationRequested());
  host::ClearTerminationRequest();
  EXPECT_FALSE(host::TerminationRequested());
}

}  // namespace
