// The monitor's manners on a shared machine, end to end: the ports it refuses and the
// modes it puts back, keyboard reads that never block, a too-small terminal that stops
// only the drawing, plain mouse clicks in the polling waits, and the test mode's bells.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/cp437.h"
#include "tests/e2e/monitor_e2e_support.h"
#include "tests/serial/pty_pair.h"
#include "tests/support/tmux_session.h"

namespace {

using e2e::TmuxSession;

constexpr const char* kPageTitle = "VKR  - monitor program on COM1";

// Seconds of the day of a "HH:MM:SS" time; -1 when it is none.
int SecondsOf(const std::string& time) {
  int h, m, s;
  if (time.size() != 8 || std::sscanf(time.c_str(), "%2d:%2d:%2d", &h, &m, &s) != 3) return -1;
  return h * 3600 + m * 60 + s;
}

// Whether the line leaves the mode within 5 s: the waiting screen shows before the port is
// opened and set.
bool ModeLeaves(int fd, const termios& before) {
  termios now{};
  for (int tries = 0; tries < 500; ++tries) {
    if (tcgetattr(fd, &now) != 0) return false;
    if (!SameMode(before, now)) return true;
    usleep(10 * 1000);
  }
  return false;
}

long FileSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

class PortTerminalE2E : public testing::Test {
 protected:
  void StartMonitor(const std::string& options, const std::string& comPath,
                    const std::string& ready, const e2e::TmuxOptions& base = {}) {
    e2e::TmuxOptions o = base;
    o.env.push_back({"COM1", comPath});
    o.workDir = work_.Path();
    tmux_ = std::make_unique<TmuxSession>(e2e::MonitorCommand(options), o);
    ASSERT_TRUE(tmux_->Started());
    ASSERT_TRUE(tmux_->WaitForText(ready, 15000)) << tmux_->Capture();
  }
  void StartSimulator(const std::vector<std::string>& options) {
    sim_ = std::make_unique<e2e::SimulatorProcess>(options);
    ASSERT_FALSE(sim_->Pty().empty());
  }
  // A press and a release of the left button on the first cell of `text`, sent together
  // as xterm and tmux send them (modes 1000/1002/1006), with no report before them.
  ::testing::AssertionResult ClickOn(const std::string& text) {
    if (!tmux_->WaitForText(text)) return ::testing::AssertionFailure() << tmux_->Capture();
    const std::string cp437 = host::Utf8ToCp437(text);
    const auto rows = e2e::ScreenRows(tmux_->Capture());
    for (size_t r = 0; r < rows.size(); ++r) {
      size_t col = rows[r].find(cp437);
      if (col == std::string::npos) continue;
      const std::string at = std::to_string(col + 2) + ";" + std::to_string(r + 1);
      tmux_->SendBytes("\x1b[<0;" + at + "M\x1b[<0;" + at + "m");
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "\"" << text << "\" not on the screen";
  }
  // Everything the monitor writes to its terminal from now on goes to a file as well.
  std::string RecordOutput() {
    const std::string file = work_.File("pane.out");
    std::string command = "env -u TMUX tmux -L " + tmux_->SocketName() + " pipe-pane -o -t main " +
                          e2e::ShellQuote("cat >> " + e2e::ShellQuote(file));
    EXPECT_EQ(std::system(command.c_str()), 0);
    return file;
  }

  e2e::TempFolder work_;
  std::unique_ptr<e2e::SimulatorProcess> sim_;
  std::unique_ptr<TmuxSession> tmux_;  // ended before the simulator
};

// --- Ports -----------------------------------------------------------------------------

// COM1 named as the terminal of a running shell: refused with the reason, left untouched.
TEST_F(PortTerminalE2E, AShellsTerminalIsRefusedAtStartUp) {
  PtyPair pty;
  ASSERT_TRUE(pty.Ok());
  const termios before = DistinctMode(pty.slave);
  ControllingTerminalHolder shell(pty.path);
  ASSERT_TRUE(shell.Holding());
  ASSERT_NO_FATAL_FAILURE(StartMonitor("E", pty.path, "**ERROR: Async_Open failed"));
  EXPECT_TRUE(
      tmux_->WaitForText("in use: " + pty.path + " is the terminal of a running shell or program"))
      << tmux_->Capture();
  EXPECT_EQ(tmux_->WaitForExit(), 0);
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_TRUE(SameMode(before, after));
}

TEST_F(PortTerminalE2E, F10LeavesThePortInTheModeItWasFound) {
  PtyPair pty;
  ASSERT_TRUE(pty.Ok());
  const termios before = DistinctMode(pty.slave);
  ASSERT_NO_FATAL_FAILURE(StartMonitor("E", pty.path, "Waiting for connection"));
  EXPECT_TRUE(ModeLeaves(pty.slave, before));
  tmux_->SendKeys({"F10"});
  EXPECT_EQ(tmux_->WaitForExit(), 0) << tmux_->Capture();
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_TRUE(SameMode(before, after));
}

// Every signal that ends the program puts the port back as F10 does.
TEST_F(PortTerminalE2E, EndingSignalsLeaveThePortInTheModeItWasFound) {
  for (int sig : {SIGTERM, SIGQUIT, SIGPIPE}) {
    SCOPED_TRACE(sig);
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    const termios before = DistinctMode(pty.slave);
    ASSERT_NO_FATAL_FAILURE(StartMonitor("E", pty.path, "Waiting for connection"));
    ASSERT_TRUE(ModeLeaves(pty.slave, before));
    std::optional<int> pid = tmux_->FindProcess("monitor");
    ASSERT_TRUE(pid.has_value());
    ASSERT_EQ(kill(*pid, sig), 0);
    EXPECT_EQ(tmux_->WaitForExit(), 0) << tmux_->Capture();
    EXPECT_TRUE(e2e::TerminalRestored(*tmux_)) << tmux_->Capture();
    termios after{};
    ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
    EXPECT_TRUE(SameMode(before, after));
    tmux_.reset();
  }
}

// --- The terminal ----------------------------------------------------------------------

// Another program sets VMIN to 5 on the monitor's terminal: a key of three bytes (F1) must
// still arrive, and the page must go on.
TEST_F(PortTerminalE2E, KeysArriveWhateverVminAnotherProgramSets) {
  ASSERT_NO_FATAL_FAILURE(StartSimulator({"--seed", "3"}));
  ASSERT_NO_FATAL_FAILURE(StartMonitor("E", sim_->Pty(), kPageTitle));
  const std::string tty = tmux_->PaneFormat("#{pane_tty}");
  ASSERT_EQ(tty.rfind("/dev/", 0), 0u) << tty;
  ASSERT_EQ(std::system(("stty -F " + e2e::ShellQuote(tty) + " min 5 time 0").c_str()), 0);
  tmux_->SendKeys({"F1"});
  EXPECT_TRUE(tmux_->WaitForText("HELP: interpretation of value STATUS", 5000)) << tmux_->Capture();
  tmux_->SendKeys({"Escape"});
  ASSERT_TRUE(tmux_->WaitForText(kPageTitle)) << tmux_->Capture();
  tmux_->SendKeys({"F10"});
  EXPECT_EQ(tmux_->WaitForExit(), 0) << tmux_->Capture();
}

// Shrunk to 40 x 10 for 10 s while logging every second: the notice says how to leave,
// the data log and the protocol file go on without a gap, and the page comes back whole.
TEST_F(PortTerminalE2E, ReceivingAndLoggingGoOnWhileTheTerminalIsTooSmall) {
  e2e::WriteWholeFile(work_.File("SEL.TAG"), "T_END\r\nU_BATT\r\n");
  ASSERT_NO_FATAL_FAILURE(StartSimulator({"--seed", "5"}));
  ASSERT_NO_FATAL_FAILURE(
      StartMonitor("E LOG:DATA OVERWRITE LOGSEC:1 TAGFILE:SEL PROTFILE", sim_->Pty(), kPageTitle));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  tmux_->Resize(40, 10);
  ASSERT_TRUE(tmux_->WaitForText("80 x 25 needed, now 40 x 10")) << tmux_->Capture();
  EXPECT_TRUE(tmux_->WaitForText("Ende / exit: F10, Ctrl-C")) << tmux_->Capture();
  const std::string protfile = work_.File("Protfile.DAT");
  const long protBefore = FileSize(protfile);
  std::this_thread::sleep_for(std::chrono::seconds(10));
  const long protAfter = FileSize(protfile);
  EXPECT_TRUE(tmux_->Capture().find("needed") != std::string::npos) << tmux_->Capture();
  tmux_->Resize(80, 25);
  ASSERT_TRUE(tmux_->WaitForText(kPageTitle)) << tmux_->Capture();
  EXPECT_TRUE(tmux_->WaitForText("<F10>")) << tmux_->Capture();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  tmux_->SendKeys({"F10"});
  EXPECT_EQ(tmux_->WaitForExit(15000), 0) << tmux_->Capture();
  EXPECT_TRUE(e2e::TerminalRestored(*tmux_)) << tmux_->Capture();

  // 10 s of line at 9600 baud are about 8.7 kB, three text bytes each in the file.
  EXPECT_GT(protAfter - protBefore, 15000) << protBefore << " -> " << protAfter;
  const e2e::FileLines log = e2e::SplitCrLfLines(e2e::ReadWholeFile(work_.File("DATA.CSV")));
  ASSERT_GE(log.lines.size(), 15u);
  int previous = -1, first = -1, last = -1;
  for (size_t i = 1; i < log.lines.size(); ++i) {
    const int t = SecondsOf(e2e::SplitFields(log.lines[i]).at(0));
    ASSERT_GE(t, 0) << log.lines[i];
    if (previous >= 0) {
      EXPECT_LE((t - previous + 86400) % 86400, 2) << "row " << i + 1;
    }
    previous = t;
    if (first < 0) first = t;
    last = t;
  }
  EXPECT_GE((last - first + 86400) % 86400, 13);
}

// Both ways out work while the notice shows, also from a dialog that an F10 would only close.
TEST_F(PortTerminalE2E, F10AndCtrlCEndTheMonitorWhileTheTerminalIsTooSmall) {
  struct Case {
    const char* key;
    bool inHelp;  // the status help is open behind the notice
  } cases[] = {{"F10", false}, {"C-c", false}, {"F10", true}, {"C-c", true}};
  for (const Case& c : cases) {
    const char* key = c.key;
    SCOPED_TRACE(std::string(key) + (c.inHelp ? " in the help" : ""));
    ASSERT_NO_FATAL_FAILURE(StartSimulator({}));
    ASSERT_NO_FATAL_FAILURE(StartMonitor("E", sim_->Pty(), kPageTitle));
    if (c.inHelp) {
      tmux_->SendKeys({"F1"});
      ASSERT_TRUE(tmux_->WaitForText("HELP: interpretation of value STATUS")) << tmux_->Capture();
    }
    tmux_->Resize(40, 10);
    ASSERT_TRUE(tmux_->WaitForText("Ende / exit: F10, Ctrl-C")) << tmux_->Capture();
    tmux_->SendKeys({key});
    EXPECT_EQ(tmux_->WaitForExit(), 0) << tmux_->Capture();
    EXPECT_TRUE(e2e::TerminalRestored(*tmux_)) << tmux_->Capture();
    tmux_.reset();
    sim_.reset();
  }
}

// --- Plain clicks in the polling waits -------------------------------------------------

TEST_F(PortTerminalE2E, ClickOnTheChargerPageKeyLabels) {
  ASSERT_NO_FATAL_FAILURE(StartSimulator({}));
  ASSERT_NO_FATAL_FAILURE(StartMonitor("E", sim_->Pty(), "<F10>"));
  ASSERT_TRUE(ClickOn("<F1>"));
  EXPECT_TRUE(tmux_->WaitForText("HELP: interpretation of value STATUS", 5000)) << tmux_->Capture();
  tmux_->SendKeys({"Escape"});
  ASSERT_TRUE(tmux_->WaitForText("<F10>")) << tmux_->Capture();
  ASSERT_TRUE(ClickOn("<F10>"));
  EXPECT_EQ(tmux_->WaitForExit(), 0) << tmux_->Capture();
  EXPECT_TRUE(e2e::TerminalRestored(*tmux_)) << tmux_->Capture();
}

TEST_F(PortTerminalE2E, ClickOnExitOfTheBannerPage) {
  e2e::WriteWholeFile(work_.File("BIG.TAG"), "U_BATT\r\nI_BATT\r\n");
  ASSERT_NO_FATAL_FAILURE(StartSimulator({}));
  ASSERT_NO_FATAL_FAILURE(StartMonitor("E BANNER TAGFILE:BIG", sim_->Pty(), " Exit <F10>"));
  ASSERT_TRUE(ClickOn("Exit <F10>"));
  EXPECT_EQ(tmux_->WaitForExit(), 0) << tmux_->Capture();
  EXPECT_TRUE(e2e::TerminalRestored(*tmux_)) << tmux_->Capture();
}

TEST_F(PortTerminalE2E, ClickOnAnEntryAndAButtonOfTheFileDialog) {
  e2e::WriteWholeFile(work_.File("logfile.CSV"), "ZEIT;OLD\r\n");
  e2e::WriteWholeFile(work_.File("OTHER.CSV"), "ZEIT;OLD\r\n");
  e2e::WriteWholeFile(work_.File("SEL.TAG"), "U_BATT\r\n");
  ASSERT_NO_FATAL_FAILURE(StartSimulator({}));
  ASSERT_NO_FATAL_FAILURE(StartMonitor("E LOG LOGSEC:1 TAGFILE:SEL", sim_->Pty(),
                                       "Do you want to overwrite logfile.CSV ?"));
  EXPECT_TRUE(tmux_->WaitForText("[No,\u00A0new\u00A0name]")) << tmux_->Capture();
  tmux_->SendKeys({"n"});
  ASSERT_TRUE(tmux_->WaitForText("Save file")) << tmux_->Capture();
  ASSERT_TRUE(ClickOn("OTHER.CSV"));
  ASSERT_TRUE(tmux_->WaitForText("OTHER.CSV --<ESC>--")) << tmux_->Capture();  // the name field
  ASSERT_TRUE(ClickOn("<OK>"));
  EXPECT_TRUE(tmux_->WaitForText("\\OTHER.CSV ?", 5000)) << tmux_->Capture();
  EXPECT_TRUE(tmux_->WaitForText("Do you want to overwrite")) << tmux_->Capture();
}

// --- The test mode's bells ---------------------------------------------------------------

int Bells(const std::string& file) {
  const std::string out = e2e::ReadWholeFile(file);
  return static_cast<int>(std::count(out.begin(), out.end(), '\a'));
}

// Reports of a charger: `normal` reports at 60 C and full output, then `hot` at the given
// temperature and output word.
std::string ChargerStream(int normal, int hot, uint32_t tEndWord, uint32_t fOutWord) {
  std::vector<uint32_t> cool(68, 0), warm(68, 0);
  cool[6] = 8389;    // F_OUT 60003
  cool[10] = 19661;  // T_END 60
  warm[6] = fOutWord;
  warm[10] = tEndWord;
  std::string capture;
  for (int i = 0; i < normal; ++i) e2e::AppendReport(capture, cool);
  for (int i = 0; i < hot; ++i) e2e::AppendReport(capture, warm);
  return capture;
}

// Above 118 C at full output the siren sounds on every pass: the terminal bell rings,
// but never for each of its 881 tones; NOSOUND rings nothing.
TEST_F(PortTerminalE2E, TheSirenRingsTheBellUnlessNosound) {
  const std::string file = work_.File("siren.bin");
  e2e::WriteWholeFile(file, ChargerStream(10, 60, 38994 /* T_END 119 */, 8389));
  for (bool noSound : {false, true}) {
    SCOPED_TRACE(noSound);
    ASSERT_NO_FATAL_FAILURE(StartSimulator({"--replay", file}));
    ASSERT_NO_FATAL_FAILURE(
        StartMonitor(noSound ? "E VKRTEST NOSOUND" : "E VKRTEST", sim_->Pty(), "monitor program"));
    const std::string out = RecordOutput();
    std::this_thread::sleep_for(std::chrono::seconds(6));  // the first reports, some sirens
    tmux_->SendKeys({"F10"});
    EXPECT_EQ(tmux_->WaitForExit(15000), 0) << tmux_->Capture();
    const int bells = Bells(out);
    if (noSound) {
      EXPECT_EQ(bells, 0);
    } else {
      EXPECT_GE(bells, 2);
    }
    tmux_.reset();
    sim_.reset();
    std::remove(out.c_str());
  }
}

// The derating alarm ends the test after 30 s with its rising tones, heard as bells.
TEST_F(PortTerminalE2E, TheDeratingAlarmEndsWithBells) {
  const std::string file = work_.File("hot.bin");
  e2e::WriteWholeFile(file, ChargerStream(10, 130, 38175 /* T_END 116.5 */, 7550));
  ASSERT_NO_FATAL_FAILURE(StartSimulator({"--replay", file}));
  ASSERT_NO_FATAL_FAILURE(StartMonitor("E VKRTEST", sim_->Pty(), "monitor program"));
  const std::string out = RecordOutput();
  ASSERT_TRUE(tmux_->WaitForText("116.50", 10000)) << tmux_->Capture();
  EXPECT_EQ(Bells(out), 0);
  EXPECT_EQ(tmux_->WaitForExit(60000), 10) << tmux_->Capture();
  EXPECT_GE(Bells(out), 1);
  EXPECT_TRUE(e2e::TerminalRestored(*tmux_)) << tmux_->Capture();
}

}  // namespace
