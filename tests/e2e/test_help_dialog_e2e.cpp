/*
 * Drives the help demo program in a tmux session and checks its screen after clicks and keys. The
 * fixture starts a new session for each test and returns once the start topic shows, so a test can
 * send input at once. Each step then waits for its text before the next input goes out, and the
 * exit code is read last. Positions for clicks are looked up in the captured screen.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "tests/support/mouse_reports.h"
#include "tests/support/tmux_session.h"

namespace {

using e2e::TmuxSession;

// Row and column (1-based, in cells) of the first occurrence of `text` in a capture.
bool FindCell(const std::string& screen, const std::string& text, int& col, int& row) {
  std::istringstream lines(screen);
  std::string line;
  for (row = 1; std::getline(lines, line); ++row) {
    const size_t at = line.find(text);
    if (at == std::string::npos) continue;
    col = 1;
    // UTF-8 continuation bytes are skipped: the frame's side E2 94 82 is three bytes but moves the
    // column by one.
    for (size_t i = 0; i < at; ++i)
      if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++col;  // count code points
    return true;
  }
  return false;
}

class HelpDialogE2E : public testing::Test {
 protected:
  void SetUp() override {
    tmux_ =
        std::make_unique<TmuxSession>(e2e::ShellQuote(e2e::BuildPath("tests/e2e/prog_helpdemo")));
    ASSERT_TRUE(tmux_->Started());
    ASSERT_TRUE(tmux_->WaitForText("Help demo start.")) << tmux_->Capture();
  }
  std::unique_ptr<TmuxSession> tmux_;
};

TEST_F(HelpDialogE2E, ClickFollowsLinkAltF1ReturnsEscLeaves) {
  std::string screen = tmux_->Capture();
  // The dialog: 44 x 5 inside, centred, framed, over the program's own screen.
  EXPECT_NE(screen.find("helpdemo background"), std::string::npos) << screen;
  // The empty std::string makes this a string concatenation; two literals cannot be added.
  EXPECT_NE(screen.find("\xE2\x94\x8C" + std::string() + "\xE2\x94\x80"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("\xE2\x94\x82 Read the <DETAILS> or leave."), std::string::npos) << screen;
  EXPECT_NE(tmux_->Capture(true).find("42m"), std::string::npos);  // green background

  int col = 0, row = 0;
  ASSERT_TRUE(FindCell(screen, "<DETAILS>", col, row)) << screen;
  // Frame at 18, blank at 19, "Read the " in 20 to 28, so the link starts at 29.
  EXPECT_EQ(col, 29);  // X1 = 18, margin blank, "Read the "
  EXPECT_EQ(row, 14);  // Y1 = 10; inside: settings row, text, empty row
  // Column 31 lies inside the link, which covers columns 29 to 37.
  tmux_->SendBytes(e2e::LeftButton(col + 2, row, false));
  tmux_->SendBytes(e2e::LeftButton(col + 2, row, true));
  ASSERT_TRUE(tmux_->WaitForText("Details text, Monitor-Programm.")) << tmux_->Capture();
  // New text may show while old rows are still on the screen, so the old text's end is awaited
  // too.
  ASSERT_TRUE(tmux_->WaitForTextGone("Help demo start.")) << tmux_->Capture();

  tmux_->SendKeys({"M-F1"});
  ASSERT_TRUE(tmux_->WaitForText("Help demo start.")) << tmux_->Capture();
  EXPECT_EQ(tmux_->Capture().find("Details text"), std::string::npos);

  tmux_->SendKeys({"Escape"});
  ASSERT_TRUE(tmux_->WaitForText("help closed")) << tmux_->Capture();
  screen = tmux_->Capture();
  EXPECT_EQ(screen.find("Help demo start."), std::string::npos) << screen;
  EXPECT_EQ(screen.find("\xE2\x94\x8C"), std::string::npos) << screen;  // the frame is gone
  EXPECT_NE(screen.find("helpdemo background"), std::string::npos) << screen;

  // The demo ends on any key; q has no meaning of its own.
  tmux_->SendKeys({"q"});
  EXPECT_EQ(tmux_->WaitForExit(), 0);
}

TEST_F(HelpDialogE2E, F1ShowsEngineHelpAndEscClosesTheChain) {
  tmux_->SendKeys({"F1"});
  ASSERT_TRUE(tmux_->WaitForText("Leave help with ESC.")) << tmux_->Capture();
  tmux_->SendKeys({"Escape"});
  // The demo writes this after ShowHelp returns, so one Esc has left both topics, not gone back to
  // the first.
  ASSERT_TRUE(tmux_->WaitForText("help closed")) << tmux_->Capture();
  EXPECT_EQ(tmux_->Capture().find("Leave help with ESC."), std::string::npos);
  tmux_->SendKeys({"q"});
  EXPECT_EQ(tmux_->WaitForExit(), 0);
}

}  // namespace
