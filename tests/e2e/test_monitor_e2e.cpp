#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "monitor/screens/status_help.h"
#include "monitor/screens/status_tables.h"
#include "platform/cp437.h"
#include "tests/e2e/monitor_e2e_support.h"
#include "tests/support/golden_screen.h"
#include "tests/support/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using e2e::TmuxSession;

using Simulator = e2e::SimulatorProcess;

// A pty on which nothing is ever sent: the monitor waits for a connection.
class SilentLine {
 public:
  SilentLine() {
    char name[128];
    if (openpty(&master_, &slave_, name, nullptr, nullptr) == 0) path_ = name;
  }
  ~SilentLine() {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  SilentLine(const SilentLine&) = delete;
  SilentLine& operator=(const SilentLine&) = delete;
  const std::string& Path() const { return path_; }

 private:
  int master_ = -1, slave_ = -1;
  std::string path_;
};

// A folder of its own as the monitor's working directory.
using WorkDir = e2e::TempFolder;

using e2e::AppendReport;

using e2e::MonitorCommand;

// The captured rows as CP437 text, so that a column is a byte index.
std::vector<std::string> Rows(const std::string& capture) {
  std::vector<std::string> rows;
  std::istringstream in(capture);
  for (std::string line; std::getline(in, line);) rows.push_back(host::Utf8ToCp437(line));
  return rows;
}

// The cells from column `col` (1-based) of row `row`, `width` wide.
std::string Cells(const std::vector<std::string>& rows, int col, int row, int width) {
  if (row < 1 || row > static_cast<int>(rows.size())) return {};
  std::string line = rows[row - 1];
  line.resize(std::max<size_t>(line.size(), static_cast<size_t>(col - 1 + width)), ' ');
  return line.substr(col - 1, width);
}

using e2e::TerminalRestored;

class MonitorE2E : public testing::Test {
 protected:
  void Start(const std::string& options, const std::string& comPath, const std::string& ready) {
    e2e::TmuxOptions o;
    o.env = {{"COM1", comPath}};
    o.workDir = work_.Path();
    tmux_ = std::make_unique<TmuxSession>(MonitorCommand(options), o);
    ASSERT_TRUE(tmux_->Started());
    ASSERT_TRUE(tmux_->WaitForText(ready)) << tmux_->Capture();
  }
  void EndWithF10() {
    tmux_->SendKeys({"F10"});
    EXPECT_EQ(tmux_->WaitForExit(), 0) << tmux_->Capture();
    EXPECT_TRUE(TerminalRestored(*tmux_)) << tmux_->Capture();
  }
  WorkDir work_;
  std::unique_ptr<TmuxSession> tmux_;
};

struct Shown {
  int col, row, width;
  const char* text;
};

TEST_F(MonitorE2E, PageShowsEachSentValueInItsCell) {
  // Known values: ERRBITS 9, F_OUT 8389 / 0.1398096, U_BATT 16384 / 131.072,
  // I_BATT 8192 / 327.68, T_END 16384 / 327.68.
  std::vector<uint32_t> words(68, 0);
  words[2] = 9;
  words[6] = 8389;
  words[7] = 16384;
  words[8] = 8192;
  words[10] = 16384;
  std::string capture;
  for (int i = 0; i < 400; ++i) AppendReport(capture, words);
  std::string file = work_.Path() + "/capture.bin";
  std::ofstream(file, std::ios::binary) << capture;
  Simulator sim({"--replay", file});
  ASSERT_FALSE(sim.Pty().empty());
  ASSERT_NO_FATAL_FAILURE(Start("E", sim.Pty(), "VKR  - monitor program on COM1"));
  ASSERT_TRUE(tmux_->WaitForText("125.00")) << tmux_->Capture();

  const Shown cells[] = {
      {18, 4, 5, "    9"},     {72, 7, 6, " 60003"}, {34, 8, 7, " 125.00"},
      {14, 8, 9, "   25.000"}, {53, 4, 6, " 50.00"},
  };
  std::vector<std::string> rows = Rows(tmux_->Capture());
  for (const Shown& s : cells)
    EXPECT_EQ(Cells(rows, s.col, s.row, s.width), s.text) << s.col << "," << s.row;

  // F1: the status bits, bits 0 and 3 starred; a key leads on to the parameters.
  tmux_->SendKeys({"F1"});
  // The whole window as the golden screen has it, the stars on the bits this report set.
  host::Screen golden;
  std::string error;
  ASSERT_TRUE(golden::LoadScreen("status_help_vkr_english", golden, error)) << error;
  for (int bit = 0; bit < mon::kStatusBits; ++bit)
    golden.Put(mon::kStarColumn, 6 + bit,
               {static_cast<uint8_t>(bit == 0 || bit == 3 ? '*' : ' '), 0x20});
  ASSERT_TRUE(tmux_->WaitForText(host::Cp437ToUtf8(golden::TrimmedRow(golden, 6))))
      << tmux_->Capture();
  rows = Rows(tmux_->Capture());
  rows.resize(host::kScreenRows);
  for (int row = 1; row <= host::kScreenRows; ++row)
    EXPECT_EQ(rows[row - 1], golden::TrimmedRow(golden, row)) << "row " << row << "\n"
                                                              << tmux_->Capture();
  tmux_->SendKeys({"Enter"});
  ASSERT_TRUE(tmux_->WaitForText("Parameter: x            = COMx")) << tmux_->Capture();
  tmux_->SendKeys({"Escape"});
  ASSERT_TRUE(tmux_->WaitForTextGone("Parameter: x")) << tmux_->Capture();
  ASSERT_TRUE(tmux_->WaitForText("Ubatt[V]: 125.00")) << tmux_->Capture();
  EndWithF10();
}

struct LiveCase {
  const char* profile;
  const char* title;
};

TEST_F(MonitorE2E, LivePageOfBothProfilesChanges) {
  const LiveCase cases[] = {
      {"vkr", "VKR  - monitor program on COM1"},
      {"morv", "MORV - monitor program on COM1"},
  };
  for (const LiveCase& c : cases) {
    SCOPED_TRACE(c.profile);
    Simulator sim({"--profile", c.profile, "--seed", "7"});
    ASSERT_FALSE(sim.Pty().empty());
    ASSERT_NO_FATAL_FAILURE(Start("E", sim.Pty(), c.title));
    for (const char* label : {"Ubatt[V]:", "Ibatt [Amp]:", "F_out[Hz]:", "time  [min]"})
      EXPECT_TRUE(tmux_->WaitForText(label, 2000)) << label << "\n" << tmux_->Capture();
    // Battery voltage, battery current and mains current jitter from report to report.
    auto values = [this] {
      std::vector<std::string> rows = Rows(tmux_->Capture());
      return Cells(rows, 34, 8, 7) + Cells(rows, 14, 8, 9) + Cells(rows, 14, 6, 9);
    };
    std::string first = values();
    EXPECT_NE(first.find_first_of("0123456789"), std::string::npos) << first;
    bool changed = false;
    for (int i = 0; i < 40 && !changed; ++i) {
      usleep(100 * 1000);
      changed = values() != first;
    }
    EXPECT_TRUE(changed) << first << "\n" << tmux_->Capture();
    EndWithF10();
  }
}

// The monitor polls keys and mouse once per report: a click on the F10 label that arrives
// between two polls ends it.
TEST_F(MonitorE2E, ClickOnTheF10LabelEnds) {
  Simulator sim({"--profile", "vkr", "--seed", "7"});
  ASSERT_FALSE(sim.Pty().empty());
  ASSERT_NO_FATAL_FAILURE(Start("E", sim.Pty(), "VKR  - monitor program on COM1"));
  ASSERT_TRUE(tmux_->WaitForText("to quit")) << tmux_->Capture();  // the page's last row
  EXPECT_EQ(Cells(Rows(tmux_->Capture()), 73, 24, 5), "<F10>");
  tmux_->SendBytes("\x1b[<0;74;24M");  // press and release on the "F"
  tmux_->SendBytes("\x1b[<0;74;24m");
  EXPECT_EQ(tmux_->WaitForExit(), 0) << tmux_->Capture();
  EXPECT_TRUE(TerminalRestored(*tmux_)) << tmux_->Capture();
}

TEST_F(MonitorE2E, NoDeviceEndsWithTheOpenError) {
  ASSERT_NO_FATAL_FAILURE(Start("E", "/nonexistent", "**ERROR: Async_Open failed"));
  EXPECT_EQ(tmux_->WaitForExit(), 0);
  EXPECT_TRUE(TerminalRestored(*tmux_)) << tmux_->Capture();
}

TEST_F(MonitorE2E, QuestionMarkShowsTheParametersAndCreatesNoFile) {
  SilentLine line;
  ASSERT_NO_FATAL_FAILURE(
      Start("? LOG PROTFILE OVERWRITE CHECKUSER", line.Path(), "Parameter: x            = COMx"));
  EXPECT_TRUE(tmux_->WaitForText("TAGFILE:name = Name des Tagfiles")) << tmux_->Capture();
  tmux_->SendKeys({"Escape"});
  EXPECT_EQ(tmux_->WaitForExit(), 0) << tmux_->Capture();
  EXPECT_TRUE(TerminalRestored(*tmux_)) << tmux_->Capture();
  EXPECT_TRUE(work_.Entries().empty());
}

struct LanguageCase {
  const char* options;
  const char* waiting;
  const char* abort;
  const char* title;
  const char* label;
};

TEST_F(MonitorE2E, EAndDChooseTheLanguage) {
  const LanguageCase cases[] = {
      {"E", " Waiting for connection", " Abbort with <F10>", "VKR  - monitor program on COM1",
       "Imains[Amp]:"},
      {"D", " Warte auf Verbindung", " Abbruch mit <F10>", "VKR  - Monitorprogramm an COM1",
       "Inetz [Amp]:"},
      {"E D", " Warte auf Verbindung", " Abbruch mit <F10>", "VKR  - Monitorprogramm an COM1",
       "Inetz [Amp]:"},
  };
  for (const LanguageCase& c : cases) {
    SCOPED_TRACE(c.options);
    {
      SilentLine line;
      ASSERT_NO_FATAL_FAILURE(Start(c.options, line.Path(), c.waiting));
      EXPECT_TRUE(tmux_->WaitForText(c.abort)) << tmux_->Capture();
      EndWithF10();  // while waiting for a connection
    }
    Simulator sim({});
    ASSERT_NO_FATAL_FAILURE(Start(c.options, sim.Pty(), c.title));
    EXPECT_TRUE(tmux_->WaitForText(c.label)) << tmux_->Capture();
    EndWithF10();
  }
}

TEST_F(MonitorE2E, SigtermEndsInOrder) {
  // With a data log of one row a second: the exit sequence closes it with every row whole.
  Simulator sim({});
  ASSERT_NO_FATAL_FAILURE(Start("E LOG LOGSEC:1", sim.Pty(), "Mark fields with RETURN-key"));
  tmux_->SendKeys({"Enter"});  // the first field: the status word
  tmux_->SendKeys({"Escape"});
  ASSERT_TRUE(tmux_->WaitForText("VKR  - monitor program")) << tmux_->Capture();
  const std::string log = work_.Path() + "/logfile.CSV";
  auto rows = [&log] {
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    return text;
  };
  auto lines = [&rows] {
    std::string text = rows();
    return std::count(text.begin(), text.end(), '\n');
  };
  for (int i = 0; i < 50 && lines() < 3; ++i) usleep(100 * 1000);
  std::optional<int> pid = tmux_->FindProcess("monitor");
  ASSERT_TRUE(pid.has_value());
  ASSERT_EQ(kill(*pid, SIGTERM), 0);
  EXPECT_EQ(tmux_->WaitForExit(), 0) << tmux_->Capture();
  EXPECT_TRUE(TerminalRestored(*tmux_)) << tmux_->Capture();
  std::string text = rows();
  EXPECT_EQ(text.rfind("ZEIT;ERRBITS", 0), 0u) << text;
  EXPECT_GE(lines(), 3) << text;
  EXPECT_EQ(text.back(), '\n') << text;
}

TEST_F(MonitorE2E, TestModeEndsOnAnOverheatingCharger) {
  // A charger that runs normally for 3 s, then hot (T_END 116.5) with F_OUT 10 % down for
  // 40 s: the alarm ends the test 30 s after the derating began. At 9600 baud a report
  // takes 0.31 s of line time.
  std::vector<uint32_t> normal(68, 0), hot(68, 0);
  normal[6] = 8389;    // F_OUT 60003
  normal[10] = 19661;  // T_END 60
  hot[6] = 7550;       // F_OUT 54002
  hot[10] = 38175;     // T_END 116.5
  std::string capture;
  for (int i = 0; i < 10; ++i) AppendReport(capture, normal);
  for (int i = 0; i < 130; ++i) AppendReport(capture, hot);
  std::string file = work_.Path() + "/hot.bin";
  std::ofstream(file, std::ios::binary) << capture;
  Simulator sim({"--replay", file});
  ASSERT_NO_FATAL_FAILURE(Start("E VKRTEST NOSOUND", sim.Pty(), "VKR  - monitor program"));
  ASSERT_TRUE(tmux_->WaitForText("116.50", 10000)) << tmux_->Capture();
  EXPECT_EQ(tmux_->WaitForExit(60000), 10) << tmux_->Capture();
  EXPECT_TRUE(TerminalRestored(*tmux_)) << tmux_->Capture();
}

}  // namespace
