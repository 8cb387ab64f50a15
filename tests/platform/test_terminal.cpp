#include <gtest/gtest.h>

#include "platform/keys.h"
#include "platform/terminal.h"

namespace {

class HeadlessTerminal : public testing::Test {
 protected:
  void SetUp() override {
    host::TerminalStart({.forceHeadless = true});
    host::ResetHeadless();
  }
  void TearDown() override { host::ResetHeadless(); }
};

TEST_F(HeadlessTerminal, ForcedHeadlessHasNoTty) {
  EXPECT_EQ(host::TerminalBackend(), host::BackendKind::Headless);
  EXPECT_EQ(host::TerminalInputFd(), -1);
  EXPECT_FALSE(host::KeyWaiting());
  EXPECT_EQ(host::ReadKey(), 0);
  EXPECT_EQ(host::GetMouseState(), host::MouseState{});
}

TEST_F(HeadlessTerminal, ScriptPlaysBackInOrder) {
  host::ScriptKeys({keys::kF1, 'x'});
  host::ScriptText("\x84\r");
  host::ScriptClick(10, 5);
  host::ScriptKeys({keys::kF10});
  EXPECT_EQ(host::ReadKey(), keys::kF1);
  EXPECT_EQ(host::ReadKey(), 'x');
  EXPECT_EQ(host::ReadKey(), 0x84);  // one key per byte, unsigned
  EXPECT_EQ(host::ReadKey(), 13);
  // A mouse state at the front holds the keys back until the mouse is read.
  EXPECT_FALSE(host::KeyWaiting());
  EXPECT_TRUE(host::TerminalInputPending());
  EXPECT_EQ(host::GetMouseState(), (host::MouseState{host::kMouseLeft, 72, 32}));
  EXPECT_EQ(host::GetMouseState(), (host::MouseState{0, 72, 32}));
  EXPECT_EQ(host::GetMouseState(), (host::MouseState{0, 72, 32}));  // stays current
  EXPECT_TRUE(host::KeyWaiting());
  EXPECT_EQ(host::ReadKey(), keys::kF10);
  EXPECT_TRUE(host::ScriptEmpty());
  EXPECT_FALSE(host::TerminalInputPending());
}

TEST_F(HeadlessTerminal, ResetForgetsScriptAndButtons) {
  host::ScriptMouse({host::kMouseRight, 8, 8});
  EXPECT_EQ(host::GetMouseState().buttons, host::kMouseRight);
  host::ScriptKeys({'q'});
  uint64_t consumed = host::TerminalInputConsumed();
  host::ClearScript();
  EXPECT_TRUE(host::ScriptEmpty());
  EXPECT_EQ(host::TerminalInputConsumed(), consumed);
  host::ScriptKeys({'q'});
  host::ResetHeadless();
  EXPECT_TRUE(host::ScriptEmpty());
  EXPECT_EQ(host::GetMouseState(), host::MouseState{});
  EXPECT_EQ(host::TerminalInputConsumed(), 0u);
}

TEST_F(HeadlessTerminal, StderrMessageGoesOutAtOnceWithoutATty) {
  testing::internal::CaptureStderr();
  host::StderrMessage("Fehler \x84");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Fehler \xC3\xA4\n");
}

}  // namespace
