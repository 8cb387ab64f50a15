/*
 * Covers the terminal layer without a terminal. The fixture forces the headless backend, and the
 * tests then feed scripted keys, text and mouse states through the same calls a program uses, or
 * put in a display that counts what it is sent. Input source, display and script are global, so
 * they are reset before and after each test.
 */
#include <gtest/gtest.h>

#include "platform/headless_backend.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "tests/support/scripted_input.h"

namespace {

class HeadlessTerminal : public testing::Test {
 protected:
  void SetUp() override {
    host::TerminalStart({.forceHeadless = true});
    hosttest::ResetHeadless();
  }
  void TearDown() override { hosttest::ResetHeadless(); }
};

TEST_F(HeadlessTerminal, ForcedHeadlessHasNoTty) {
  host::UseInputSource(host::HeadlessInput());
  EXPECT_EQ(host::TerminalInputFd(), -1);
  EXPECT_FALSE(host::TerminalInputMayArrive());
  EXPECT_FALSE(host::TerminalInputPending());
  EXPECT_FALSE(host::KeyWaiting());
  // With nothing to read, ReadKey returns 0 instead of waiting.
  EXPECT_EQ(host::ReadKey(), 0);
  EXPECT_EQ(host::GetMouseState(), host::MouseState{});
  EXPECT_EQ(host::TerminalInputConsumed(), 0u);
}

// A display that counts what reaches it, in place of the terminal.
class CountingDisplay final : public host::DisplayAdapter {
 public:
  void Present(const host::Screen& screen) override {
    ++presents;
    lastChanges = screen.changeCount;
  }
  void ForgetFrame() override { ++forgets; }
  void Bell() override { ++bells; }
  int presents = 0, forgets = 0, bells = 0;
  unsigned long lastChanges = 0;
};

TEST_F(HeadlessTerminal, PresentAndBellGoToTheDisplayInUse) {
  CountingDisplay display;
  host::UseDisplay(display);
  host::ActiveScreen().Reset();
  host::ActiveScreen().Write("x");
  host::Present();
  host::RingBell();
  // Also makes the display forget its last frame, which is the one call counted in forgets.
  host::ResetTerminalInput();
  // Must come before the local display goes out of scope, as the layer refers to it. The second
  // Present and RingBell also show that the old display is no longer called.
  host::UseDisplay(host::HeadlessDisplay());
  host::Present();
  host::RingBell();
  EXPECT_EQ(display.presents, 1);
  EXPECT_EQ(display.lastChanges, host::ActiveScreen().changeCount);
  EXPECT_EQ(display.bells, 1);
  EXPECT_EQ(display.forgets, 1);
}

TEST_F(HeadlessTerminal, ScriptedInputMayArriveOnlyWhileItLasts) {
  EXPECT_FALSE(host::TerminalInputMayArrive());
  hosttest::ScriptKeys({'a'});
  // Headless input can come only from the script, so the answer turns false again with the last
  // key read.
  EXPECT_TRUE(host::TerminalInputMayArrive());
  EXPECT_EQ(host::ReadKey(), 'a');
  EXPECT_FALSE(host::TerminalInputMayArrive());
}

TEST_F(HeadlessTerminal, ScriptPlaysBackInOrder) {
  hosttest::ScriptKeys({keys::kF1, 'x'});
  hosttest::ScriptText("\x84\r");
  hosttest::ScriptClick(10, 5);
  hosttest::ScriptKeys({keys::kF10});
  EXPECT_EQ(host::ReadKey(), keys::kF1);
  EXPECT_EQ(host::ReadKey(), 'x');
  // A signed char would be extended here and give 0xFF84.
  EXPECT_EQ(host::ReadKey(), 0x84);  // one key per byte, unsigned
  EXPECT_EQ(host::ReadKey(), 13);
  // A mouse state at the front holds the keys back until the mouse is read.
  EXPECT_FALSE(host::KeyWaiting());
  EXPECT_TRUE(host::TerminalInputPending());
  // A click is two states, pressed and released. Text cells become pixels of 8 by 8 from 0: column
  // 10 gives (10 - 1) * 8 = 72, row 5 gives (5 - 1) * 8 = 32.
  EXPECT_EQ(host::GetMouseState(), (host::MouseState{host::kMouseLeft, 72, 32}));
  EXPECT_EQ(host::GetMouseState(), (host::MouseState{0, 72, 32}));
  EXPECT_EQ(host::GetMouseState(), (host::MouseState{0, 72, 32}));  // stays current
  EXPECT_TRUE(host::KeyWaiting());
  EXPECT_EQ(host::ReadKey(), keys::kF10);
  EXPECT_TRUE(hosttest::ScriptEmpty());
  EXPECT_FALSE(host::TerminalInputPending());
}

TEST_F(HeadlessTerminal, ResetForgetsScriptAndButtons) {
  hosttest::ScriptMouse({host::kMouseRight, 8, 8});
  // Reading the state leaves the right button down, which the reset below has to clear.
  EXPECT_EQ(host::GetMouseState().buttons, host::kMouseRight);
  hosttest::ScriptKeys({'q'});
  uint64_t consumed = host::TerminalInputConsumed();
  hosttest::ClearScript();
  EXPECT_TRUE(hosttest::ScriptEmpty());
  // ClearScript drops unread input but keeps the count of what was consumed; ResetHeadless sets
  // that to 0 as well.
  EXPECT_EQ(host::TerminalInputConsumed(), consumed);
  hosttest::ScriptKeys({'q'});
  hosttest::ResetHeadless();
  EXPECT_TRUE(hosttest::ScriptEmpty());
  EXPECT_EQ(host::GetMouseState(), host::MouseState{});
  EXPECT_EQ(host::TerminalInputConsumed(), 0u);
}

TEST_F(HeadlessTerminal, StderrMessageGoesOutAtOnceWithoutATty) {
  testing::internal::CaptureStderr();
  // The byte is code page 437 and goes out as UTF-8, with a newline added.
  host::StderrMessage("Fehler \x84");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Fehler \xC3\xA4\n");
}

}  // namespace
