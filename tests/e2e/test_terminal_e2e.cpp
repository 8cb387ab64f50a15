#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tests/support/tmux_session.h"

namespace {

using e2e::TmuxSession;

std::string KeyEcho(const std::string& args = "") {
  return e2e::ShellQuote(e2e::BuildPath("tests/e2e/prog_keyecho")) +
         (args.empty() ? "" : " " + args);
}

// How the terminal shows CP437 bytes: every byte as its glyph, in UTF-8.
std::string Glyphs(const std::string& cp437) {
  std::string out;
  for (char c : cp437) host::AppendUtf8(out, host::Cp437ToUnicode(static_cast<uint8_t>(c)));
  return out;
}

// Only the blanks of a piece of captured text, without its SGR sequences.
std::string WithoutEscapes(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b') {
      i = text.find('m', i);
      if (i == std::string::npos) break;
    } else if (text[i] != ' ') {
      out += text[i];
    }
  }
  return out;
}

// The terminal mode right after the program, as the shell sees it.
std::string WithModeReport(const std::string& command) {
  return command +
         "; rc=$?; stty -a | tr ' ' '\\n' | grep -x -e '-*icanon' -e '-*echo' | tr '\\n' ' '; "
         "(exit $rc)";
}

e2e::TmuxOptions SmallTerminal() {
  e2e::TmuxOptions options;
  options.cols = 60;
  options.rows = 20;
  return options;
}

class TerminalE2E : public testing::Test {
 protected:
  void Start(const std::string& command, const e2e::TmuxOptions& options = {}) {
    tmux_ = std::make_unique<TmuxSession>(command, options);
    ASSERT_TRUE(tmux_->Started());
    ASSERT_TRUE(tmux_->WaitForText("F10 quits")) << tmux_->Capture();
  }
  std::unique_ptr<TmuxSession> tmux_;
};

TEST_F(TerminalE2E, ShowsTheCodePageFrameAndGlyphs) {
  ASSERT_NO_FATAL_FAILURE(Start(KeyEcho()));
  std::string screen = tmux_->Capture();
  EXPECT_NE(screen.find(Glyphs("\xDA" + std::string(38, '\xC4') + "\xBF")), std::string::npos)
      << screen;
  EXPECT_NE(
      screen.find(Glyphs(
          "\xB3 \x01\x02\x03\x04\x05\x06\x0E\x0F\x10\x11\x18\x19\x1A\x1B\x7F \x84\x94\x81\xE1")),
      std::string::npos)
      << screen;
  EXPECT_NE(screen.find(Glyphs("\xC0" + std::string(38, '\xC4') + "\xD9")), std::string::npos)
      << screen;
  EXPECT_EQ(tmux_->PaneFormat("#{alternate_on}"), "1");
  // The hardware cursor sits at the text area's cursor (column 1, row 6), visible.
  EXPECT_TRUE(tmux_->WaitForFormat("#{cursor_x},#{cursor_y},#{cursor_flag}", "0,5,1"))
      << tmux_->PaneFormat("#{cursor_x},#{cursor_y},#{cursor_flag}");
  tmux_->SendKeys({"F2"});
  ASSERT_TRUE(tmux_->WaitForText("key=3C00"));
  EXPECT_TRUE(tmux_->WaitForFormat("#{cursor_x},#{cursor_y}", "0,6"))
      << tmux_->PaneFormat("#{cursor_x},#{cursor_y}");
}

TEST_F(TerminalE2E, ShowsTheDosColours) {
  ASSERT_NO_FATAL_FAILURE(Start(KeyEcho()));
  std::string screen = tmux_->Capture(true);
  struct {
    const char* sgr;
    const char* text;
  } cases[] = {
      {"\x1b[93m\x1b[44m", "\xE2\x94\x8C"},  // the frame corner: yellow on blue
      {"\x1b[91m", "RED"},                   // DOS 12 is bright red (ANSI order differs)
      {"\x1b[92m", "GREEN"},
      {"\x1b[94m", "BLUE"},  // DOS 9 is bright blue
      {"\x1b[97m\x1b[41m", "WHITE ON RED"},
      {"\x1b[5m", "BLINK"},
  };
  for (const auto& c : cases) {
    size_t at = screen.find(c.text);
    ASSERT_NE(at, std::string::npos) << c.text;
    size_t sgr = screen.rfind(c.sgr, at);
    EXPECT_NE(sgr, std::string::npos) << c.text;
    // No other text between the colour and its word.
    if (sgr != std::string::npos) {
      EXPECT_EQ(WithoutEscapes(screen.substr(sgr, at - sgr)), "") << c.text;
    }
  }
}

TEST_F(TerminalE2E, NoColorShowsMonochromeStyles) {
  e2e::TmuxOptions options;
  options.env = {{"NO_COLOR", "1"}};
  ASSERT_NO_FATAL_FAILURE(Start(KeyEcho(), options));
  std::string screen = tmux_->Capture(true);
  for (const char* colour : {"\x1b[91m", "\x1b[44m", "\x1b[41m", "\x1b[93m"})
    EXPECT_EQ(screen.find(colour), std::string::npos) << screen;
  size_t label = screen.find(" F10 quits");
  ASSERT_NE(label, std::string::npos);
  EXPECT_NE(screen.rfind("\x1b[7m", label), std::string::npos);  // grey background: reverse
  size_t red = screen.find("RED");
  EXPECT_NE(screen.rfind("\x1b[1m", red), std::string::npos);  // bright text: bold
}

struct KeyCase {
  std::vector<std::string> tmuxKeys;
  const char* literal;
  const char* echo;
};

TEST_F(TerminalE2E, KeysArriveAsDosCodes) {
  ASSERT_NO_FATAL_FAILURE(Start(KeyEcho()));
  const KeyCase cases[] = {
      {{"F1"}, nullptr, "key=3B00"},    {{"M-F1"}, nullptr, "key=6800"},
      {{"BTab"}, nullptr, "key=0F00"},  {{"Up"}, nullptr, "key=4800"},
      {{"Down"}, nullptr, "key=5000"},  {{"Left"}, nullptr, "key=4B00"},
      {{"Right"}, nullptr, "key=4D00"}, {{"Escape"}, nullptr, "key=001B"},
      {{"C-c"}, nullptr, "key=0003"},   {{}, "\xC3\xA4", "key=0084"},  // a typed ? is CP437 0x84
  };
  for (const auto& c : cases) {
    if (c.literal)
      tmux_->SendText(c.literal);
    else
      tmux_->SendKeys(c.tmuxKeys);
    // Each echo is waited for, so a lone ESC is never merged with the next key.
    EXPECT_TRUE(tmux_->WaitForText(c.echo)) << c.echo << "\n" << tmux_->Capture();
  }
  EXPECT_FALSE(tmux_->ExitCode().has_value());  // Ctrl-C is a key, not a signal
}

TEST_F(TerminalE2E, MouseClickInCellsAndPixels) {
  ASSERT_NO_FATAL_FAILURE(Start(KeyEcho()));
  tmux_->SendBytes("\x1b[<0;10;5M");
  tmux_->SendBytes("\x1b[<0;10;5m");
  EXPECT_TRUE(tmux_->WaitForText("mouse buttons=1 x=72 y=32 cell=10,5")) << tmux_->Capture();
  EXPECT_TRUE(tmux_->WaitForText("mouse buttons=0 x=72 y=32 cell=10,5")) << tmux_->Capture();
}

TEST_F(TerminalE2E, F10EndsWithTheTerminalRestoredAndTheTextKept) {
  const int codes[] = {0, 5};
  for (int code : codes) {
    std::string errFile = testing::TempDir() + "keyecho_stderr_" + std::to_string(code);
    std::remove(errFile.c_str());
    ASSERT_NO_FATAL_FAILURE(
        Start(WithModeReport(KeyEcho(std::to_string(code)) + " 2>" + e2e::ShellQuote(errFile))));
    tmux_->SendKeys({"F10"});
    ASSERT_EQ(tmux_->WaitForExit(), code);
    ASSERT_TRUE(tmux_->WaitForText("keyecho ended"));
    std::string screen = tmux_->Capture();
    EXPECT_EQ(tmux_->PaneFormat("#{alternate_on}"), "0");
    EXPECT_EQ(screen.find("\xE2\x94\x8C"), std::string::npos) << screen;  // the frame is gone
    EXPECT_NE(screen.find("icanon echo"), std::string::npos) << screen;
    // A failing end also tells stderr, after the restore.
    std::ifstream err(errFile);
    std::string errText((std::istreambuf_iterator<char>(err)), {});
    EXPECT_EQ(errText, code ? "keyecho exit 5\n" : "");
    std::remove(errFile.c_str());
  }
}

TEST_F(TerminalE2E, SigtermIsAnOrderlyEnd) {
  ASSERT_NO_FATAL_FAILURE(Start(WithModeReport(KeyEcho())));
  std::optional<int> pid = tmux_->FindProcess("prog_keyecho");
  ASSERT_TRUE(pid.has_value());
  ASSERT_EQ(kill(*pid, SIGTERM), 0);
  ASSERT_EQ(tmux_->WaitForExit(), 0);
  EXPECT_TRUE(tmux_->WaitForText("keyecho terminated")) << tmux_->Capture();
  EXPECT_EQ(tmux_->PaneFormat("#{alternate_on}"), "0");
  EXPECT_NE(tmux_->Capture().find("icanon echo"), std::string::npos) << tmux_->Capture();
}

TEST_F(TerminalE2E, CrashRestoresTheTerminal) {
  // A sanitizer's crash report would end the program with its own exit code.
  e2e::TmuxOptions options;
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.env = {{"ASAN_OPTIONS", std::string(asan ? asan : "") + ":handle_segv=0"}};
  ASSERT_NO_FATAL_FAILURE(Start(WithModeReport(KeyEcho("crash")), options));
  tmux_->SendKeys({"c"});
  ASSERT_EQ(tmux_->WaitForExit(), 128 + 11);
  EXPECT_TRUE(tmux_->WaitForText("icanon echo")) << tmux_->Capture();
  EXPECT_EQ(tmux_->PaneFormat("#{alternate_on}"), "0");
}

TEST_F(TerminalE2E, SmallTerminalWaitsUntilLargeEnough) {
  tmux_ = std::make_unique<TmuxSession>(KeyEcho(), SmallTerminal());
  ASSERT_TRUE(tmux_->WaitForText("80 x 25 needed, now 60 x 20")) << tmux_->Capture();
  tmux_->SendKeys({"F1"});  // typed while the notice shows: kept for later
  tmux_->Resize(80, 25);
  EXPECT_TRUE(tmux_->WaitForText("F10 quits")) << tmux_->Capture();
  EXPECT_TRUE(tmux_->WaitForText("key=3B00")) << tmux_->Capture();
  EXPECT_EQ(tmux_->Capture().find("needed"), std::string::npos);
}

TEST_F(TerminalE2E, CtrlCWhileTooSmallEndsTheProgram) {
  tmux_ = std::make_unique<TmuxSession>(KeyEcho(), SmallTerminal());
  ASSERT_TRUE(tmux_->WaitForText("80 x 25 needed")) << tmux_->Capture();
  tmux_->SendKeys({"C-c"});
  EXPECT_EQ(tmux_->WaitForExit(), 0);
  EXPECT_TRUE(tmux_->WaitForText("keyecho terminated")) << tmux_->Capture();
}

// Each test program ends on the signals a closing terminal or a service stop sends, with the
// terminal restored, also while a dialog waits for its key.
struct SignalCase {
  const char* name;
  const char* program;
  const char* shown;  // text that shows once the program waits for keys
  int signal;
};

class ProgramSignals : public testing::TestWithParam<SignalCase> {};

TEST_P(ProgramSignals, EndTheProgramWithTheTerminalRestored) {
  const SignalCase& c = GetParam();
  TmuxSession tmux(
      WithModeReport(e2e::ShellQuote(e2e::BuildPath(std::string("tests/e2e/") + c.program))));
  ASSERT_TRUE(tmux.Started());
  ASSERT_TRUE(tmux.WaitForText(c.shown)) << tmux.Capture();
  ASSERT_TRUE(tmux.WaitForKeyboard());
  std::optional<int> pid = tmux.FindProcess(c.program);
  ASSERT_TRUE(pid.has_value());
  ASSERT_EQ(kill(*pid, c.signal), 0);
  EXPECT_EQ(tmux.WaitForExit(), 0) << tmux.Capture();
  EXPECT_EQ(tmux.PaneFormat("#{alternate_on}"), "0");
  EXPECT_TRUE(tmux.WaitForText("icanon echo")) << tmux.Capture();
}

INSTANTIATE_TEST_SUITE_P(
    Progs, ProgramSignals,
    testing::Values(SignalCase{"keyecho_term", "prog_keyecho", "F10 quits", SIGTERM},
                    SignalCase{"keyecho_hup", "prog_keyecho", "F10 quits", SIGHUP},
                    SignalCase{"helpdemo_term", "prog_helpdemo", "Help demo start.", SIGTERM},
                    SignalCase{"helpdemo_hup", "prog_helpdemo", "Help demo start.", SIGHUP},
                    SignalCase{"keyecho_quit", "prog_keyecho", "F10 quits", SIGQUIT},
                    SignalCase{"helpdemo_pipe", "prog_helpdemo", "Help demo start.", SIGPIPE}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
