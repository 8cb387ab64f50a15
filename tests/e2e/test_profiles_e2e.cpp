#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "monitor/core/profile_file.h"
#include "monitor/core/tag_table.h"
#include "platform/cp437.h"
#include "tests/e2e/monitor_e2e_support.h"
#include "tests/support/tmux_session.h"

// The example profiles through the whole chain: vkrsim plays the device a file describes,
// the monitor loads the same file with PROFILE, finds it by the automatic switch (profiles
// 1 and 2 fail on its reports) and shows its page.
namespace {

using e2e::TmuxSession;

struct Cell {
  int col, row;
  std::string text;
};

// A number shown in a cell (blanks around it); false when there is none.
bool NumberIn(const std::string& cells, double& value) {
  char* end = nullptr;
  const std::string trimmed = cells.substr(cells.find_first_not_of(' ') == std::string::npos
                                               ? cells.size()
                                               : cells.find_first_not_of(' '));
  if (trimmed.empty()) return false;
  value = std::strtod(trimmed.c_str(), &end);
  return end != trimmed.c_str();
}

class ProfilesE2E : public testing::Test {
 protected:
  // The example copied into the work folder and loaded by its DOS name there.
  // Profiles named in monitorOptions come before the example's.
  void Start(const std::string& example, const std::vector<std::string>& simOptions,
             const std::string& monitorOptions, const std::string& ready) {
    Copy(example);
    std::vector<std::string> options = {"--profile-file", work_.File(example)};
    options.insert(options.end(), simOptions.begin(), simOptions.end());
    sim_ = std::make_unique<e2e::SimulatorProcess>(options);
    ASSERT_FALSE(sim_->Pty().empty());
    e2e::TmuxOptions o;
    o.env = {{"COM1", sim_->Pty()}};
    o.workDir = work_.Path();
    tmux_ = std::make_unique<TmuxSession>(
        e2e::MonitorCommand("E " + monitorOptions + " PROFILE:" + example), o);
    ASSERT_TRUE(tmux_->Started());
    ASSERT_TRUE(tmux_->WaitForText(ready, 15000)) << tmux_->Capture();
  }
  void Copy(const std::string& example) {
    e2e::WriteWholeFile(work_.File(example),
                        e2e::ReadWholeFile(e2e::SourcePath("examples/profiles/" + example)));
  }
  std::vector<std::string> Rows() const { return e2e::ScreenRows(tmux_->Capture()); }
  std::string CellsAt(int col, int row, int width) const {
    return e2e::ScreenCells(Rows(), col, row, width);
  }
  // Waits until the cell holds a number for which `ok` holds.
  bool WaitForNumber(int col, int row, int width, bool (*ok)(double), double& value,
                     int timeoutMs = 8000) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
      if (NumberIn(CellsAt(col, row, width), value) && ok(value)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }
  void EndWithF10() {
    tmux_->SendKeys({"F10"});
    EXPECT_EQ(tmux_->WaitForExit(), 0) << tmux_->Capture();
    EXPECT_TRUE(e2e::TerminalRestored(*tmux_)) << tmux_->Capture();
  }
  e2e::TempFolder work_;
  std::unique_ptr<e2e::SimulatorProcess> sim_;
  std::unique_ptr<TmuxSession> tmux_;
};

struct PageCase {
  const char* file;
  const char* title;
  std::vector<Cell> fixed;  // fixed lines and key labels
  Cell value;               // a value cell: digits in it
};

// Cells of the page that the monitor writes over the fixed lines: values, key labels,
// bars, the log mark.
class Covered {
 public:
  void Add(int col, int row, int width) {
    for (int c = col; c < col + width && c <= 80; ++c)
      if (row >= 1 && row <= 25 && c >= 1) cells_[row][c] = true;
  }
  bool At(int col, int row) const { return cells_[row][col]; }

 private:
  bool cells_[26][81] = {};
};

bool IsBarTag(const std::string& name) {
  for (const char* bar : {"FAHRPEDAL", "I_MOTOR_SOLL", "I_MOTOR_IST", "DAMPFRAD", "I_BATT"})
    if (name == bar) return true;
  return false;
}

// Every fixed line stands where the file puts it, and every shown slot holds a number of its
// picture's width.
void ExpectWholePage(const std::vector<std::string>& rows, const mon::LinkProfile& p,
                     const std::vector<Cell>& labels, const std::string& capture) {
  const mon::DeviceKind kind = mon::DeviceKindOf(p.reportWords);
  const bool driving = kind == mon::DeviceKind::KdxFahren || kind == mon::DeviceKind::KdxFahralt ||
                       kind == mon::DeviceKind::Ztr;
  const bool withSpeed = kind == mon::DeviceKind::KdxFahralt || kind == mon::DeviceKind::Ztr;
  Covered covered;
  kind == mon::DeviceKind::Ztr ? covered.Add(1, 1, 1) : covered.Add(2, 2, 1);
  for (const Cell& l : labels) covered.Add(l.col, l.row, static_cast<int>(l.text.size()));
  for (size_t i = 1; i + 1 < p.table.size(); ++i) {
    const mon::TagRecord& slot = p.table[i];
    if (slot.row == 0 || slot.order == 0) continue;
    covered.Add(slot.column, slot.row, static_cast<int>(slot.picture.size()));
    if (driving && IsBarTag(slot.name)) covered.Add(36, slot.row, 43);
    if (withSpeed && slot.name == "T_END") covered.Add(42, slot.row, 34);
    const std::string cells =
        e2e::ScreenCells(rows, slot.column, slot.row, static_cast<int>(slot.picture.size()));
    EXPECT_NE(cells.find_first_of("0123456789"), std::string::npos)
        << slot.name << " at " << int(slot.column) << "," << int(slot.row) << "\n"
        << capture;
    EXPECT_EQ(cells.find_first_not_of(" -.0123456789"), std::string::npos)
        << slot.name << ": " << cells << "\n"
        << capture;
  }
  for (const mon::PageLine& line : p.pageLines) {
    for (size_t i = 0; i < line.text.size(); ++i) {
      const int col = line.column + static_cast<int>(i);
      if (covered.At(col, line.row)) continue;
      EXPECT_EQ(e2e::ScreenCells(rows, col, line.row, 1), line.text.substr(i, 1))
          << "fixed line at " << int(line.column) << "," << int(line.row) << ", cell " << col
          << "\n"
          << capture;
    }
  }
}

TEST_F(ProfilesE2E, EachExampleShowsItsPageWithValuesInTheirCells) {
  // clang-format off
  const std::vector<PageCase> cases = {
      {"ZTR.PRF", "ZTR - motor controller (example)",
       {{2, 1, "ZTR - motor controller (example)"}, {52, 1, " help = F1, "}, {75, 1, " F10 "},
        {2, 5, "motor   [1/min]:"}, {2, 24, "status bits:"}},
       {20, 19, "###.##"}},
      {"KDX_FAHR.PRF", "KDX driving - combined drive and charge controller (example)",
       {{1, 1, "\xDA\xC4\xC4"}, {3, 4, "distance   [km]:"}, {57, 24, " F1,"}, {74, 24, " F10 "},
        {44, 8, "average   [km/h]:"}},
       {20, 4, "######.#"}},
      {"KDX_ALT.PRF", "KDX driving, older layout - combined controller (example)",
       {{3, 18, "T stage    [\xF8" "C]:"}, {57, 24, " F1,"}, {74, 24, " F10 "}, {42, 18, "\xC6"}},
       {20, 16, "###.##"}},
      {"KDX_LADE.PRF", "KDX charging - combined drive and charge controller (example)",
       {{3, 4, "status:"}, {54, 4, " F1,"}, {75, 4, " F10"}, {2, 13, "time [min]"}},
       {34, 9, "####.##"}},
      {"BATT10.PRF", "BATT10 - battery supervisor (example)",
       {{2, 1, "BATT10 - battery supervisor (example)"}, {52, 1, " help = F1, "}, {75, 1, " F10 "},
        {2, 16, "status bits:"}},
       {22, 5, "###.##"}},
  };
  // clang-format on
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_NO_FATAL_FAILURE(Start(c.file, {}, "", c.title));
    ASSERT_TRUE(tmux_->WaitForText(host::Cp437ToUtf8(c.fixed.back().text))) << tmux_->Capture();
    for (const Cell& f : c.fixed)
      EXPECT_EQ(CellsAt(f.col, f.row, static_cast<int>(f.text.size())), f.text)
          << f.col << "," << f.row << "\n"
          << tmux_->Capture();
    double v = 0;
    EXPECT_TRUE(WaitForNumber(
        c.value.col, c.value.row, static_cast<int>(c.value.text.size()),
        [](double x) { return x > 0; }, v))
        << tmux_->Capture();
    mon::LinkProfile profile;
    mon::ProfileFileError error;
    ASSERT_TRUE(
        mon::ParseProfileText(e2e::ReadWholeFile(work_.File(c.file)), c.file, profile, error))
        << error.Text(true);
    std::vector<Cell> labels;
    for (const Cell& f : c.fixed)
      if (f.text.find("F1") != std::string::npos) labels.push_back(f);
    const std::string capture = tmux_->Capture();
    ExpectWholePage(e2e::ScreenRows(capture), profile, labels, capture);
    EndWithF10();
  }
}

// The automatic switch walks the whole chain: the motor controller's reports fail on the two
// charger profiles and on the charging controller's (profile 3), and profile 4 reads them.
TEST_F(ProfilesE2E, AutomaticSwitchGoesOnPastProfileThree) {
  Copy("KDX_LADE.PRF");
  ASSERT_NO_FATAL_FAILURE(
      Start("ZTR.PRF", {}, "PROFILE:KDX_LADE.PRF", "ZTR - motor controller (example)"));
  double rpm = 0;
  EXPECT_TRUE(WaitForNumber(
      20, 5, 5, [](double x) { return x > 0; }, rpm))
      << tmux_->Capture();
  EXPECT_EQ(CellsAt(52, 1, 12), " help = F1, ") << tmux_->Capture();
  EndWithF10();
}

// The motor controller: title and key labels on row 1, the debug line on row 2, and KMH
// from UPM_FEIN through the KM option.
TEST_F(ProfilesE2E, MotorControllerRowsAndSpeedFromTheKmOption) {
  ASSERT_NO_FATAL_FAILURE(Start("ZTR.PRF", {}, "DEBUG KM:3000", "help = F1,"));
  EXPECT_TRUE(tmux_->WaitForText("|-")) << tmux_->Capture();
  EXPECT_EQ(CellsAt(1, 2, 1), "|") << tmux_->Capture();
  EXPECT_EQ(CellsAt(52, 1, 12), " help = F1, ") << tmux_->Capture();
  // At cruising speed the speed changes little from report to report.
  double rpm = 0, kmh = 0;
  ASSERT_TRUE(WaitForNumber(
      20, 5, 5, [](double x) { return x > 3000; }, rpm, 30000))
      << tmux_->Capture();
  const std::vector<std::string> rows = Rows();
  ASSERT_TRUE(NumberIn(e2e::ScreenCells(rows, 20, 5, 5), rpm));
  ASSERT_TRUE(NumberIn(e2e::ScreenCells(rows, 20, 9, 5), kmh));
  EXPECT_NEAR(kmh, rpm / 3000 * 60, 3) << tmux_->Capture();
  EndWithF10();
}

int SecondsOf(double hhmmss) {
  const int v = static_cast<int>(hhmmss);
  return v / 10000 * 3600 + v / 100 % 100 * 60 + v % 100;
}

int NowSeconds() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

// F2/F3 trip and total distance, F4/F5 stopwatch and time of day, KMHMIT while driving.
TEST_F(ProfilesE2E, DrivingKeysSwitchDistanceAndStopwatch) {
  ASSERT_NO_FATAL_FAILURE(Start("KDX_FAHR.PRF", {}, "", "average   [km/h]:"));
  double km = 0, zeit = 0, avg = 0;
  ASSERT_TRUE(WaitForNumber(
      20, 4, 8, [](double x) { return x >= 1234.5; }, km))
      << tmux_->Capture();
  tmux_->SendKeys({"F2"});  // the trip from here
  EXPECT_TRUE(WaitForNumber(
      20, 4, 8, [](double x) { return x < 1; }, km))
      << tmux_->Capture();
  tmux_->SendKeys({"F3"});  // the total again
  EXPECT_TRUE(WaitForNumber(
      20, 4, 8, [](double x) { return x >= 1234.5; }, km))
      << tmux_->Capture();
  // Without a stopwatch ZEIT is the time of day.
  ASSERT_TRUE(WaitForNumber(
      62, 4, 6, [](double x) { return x > 0; }, zeit))
      << tmux_->Capture();
  EXPECT_LE(std::abs(SecondsOf(zeit) - NowSeconds()) % 86400, 5) << zeit;
  tmux_->SendKeys({"F4"});  // the stopwatch starts
  EXPECT_TRUE(WaitForNumber(
      62, 4, 6, [](double x) { return x >= 2 && x < 60; }, zeit))
      << tmux_->Capture();
  // The average since the start: the vehicle moves during most of the cycle.
  EXPECT_TRUE(WaitForNumber(
      62, 8, 5, [](double x) { return x > 0; }, avg, 20000))
      << tmux_->Capture();
  ASSERT_TRUE(WaitForNumber(
      62, 4, 6, [](double x) { return x >= 10 && x < 60; }, zeit, 15000))
      << tmux_->Capture();
  tmux_->SendKeys({"F5"});  // the time of day again
  EXPECT_TRUE(WaitForNumber(
      62, 4, 6, [](double x) { return x > 100; }, zeit))
      << tmux_->Capture();
  EXPECT_LE(std::abs(SecondsOf(zeit) - NowSeconds()) % 86400, 5) << zeit;
  tmux_->SendKeys({"F4"});  // back to the running stopwatch, not a new start
  ASSERT_TRUE(WaitForNumber(
      62, 4, 6, [](double x) { return x < 100; }, zeit))
      << tmux_->Capture();
  EXPECT_GE(zeit, 10) << tmux_->Capture();
  EndWithF10();
}

// Cells with ink in rows first..last from column 15 on (where the big digits stand).
int InkIn(const std::vector<std::string>& rows, int first, int last) {
  int n = 0;
  for (int row = first; row <= last; ++row) {
    const std::string cells = e2e::ScreenCells(rows, 15, row, 66);
    for (char c : cells) n += c != ' ';
  }
  return n;
}

// The banner reads KMZ less the trip base, as the page does.
TEST_F(ProfilesE2E, BannerShowsTheTripDistanceAfterF2) {
  e2e::WriteWholeFile(work_.File("KM.TAG"), "KMZ\r\nUPM_FEIN\r\n");
  ASSERT_NO_FATAL_FAILURE(Start("KDX_FAHR.PRF", {}, "BANNER TAGFILE:KM", " KMZ :"));
  const int total = InkIn(Rows(), 1, 5);  // 1234.5 in big digits
  ASSERT_GT(total, 0) << tmux_->Capture();
  tmux_->SendKeys({"F2"});
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  int trip = total;
  do {
    trip = InkIn(Rows(), 1, 5);
    if (trip < total / 2) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (std::chrono::steady_clock::now() < end);
  // About 0.0 km: three big characters in place of six.
  EXPECT_LT(trip, total / 2) << tmux_->Capture();
  EXPECT_GT(trip, 0) << tmux_->Capture();
  EXPECT_EQ(CellsAt(2, 3, 5), "KMZ :") << tmux_->Capture();
  EndWithF10();
}

// The on/off log fills its KMZ, AHZ, T_KÜHL and RECUP columns from a driving profile.
TEST_F(ProfilesE2E, OnOffLogHasTheDistanceColumns) {
  ASSERT_NO_FATAL_FAILURE(
      Start("KDX_FAHR.PRF", {"--gap", "12,40"}, "CHECKUSER", "Geben Sie Ihren Namen ein"));
  tmux_->SendText("Cy");
  tmux_->SendKeys({"Enter"});
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::string text;
  do {
    text = e2e::ReadWholeFile(work_.File("ONOFFLOG.CSV"));
    // The header line holds ";Off;" too: wait for the period line after it.
    const e2e::FileLines lines = e2e::SplitCrLfLines(text);
    if (lines.lines.size() >= 2 && lines.complete &&
        lines.lines[1].find(";Off;") != std::string::npos)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  } while (std::chrono::steady_clock::now() < end);
  EndWithF10();
  const e2e::FileLines file = e2e::SplitCrLfLines(text);
  ASSERT_GE(file.lines.size(), 2u) << text;
  const std::vector<std::string> fields = e2e::SplitFields(file.lines[1]);
  ASSERT_EQ(fields.size(), 25u) << file.lines[1];
  EXPECT_EQ(fields[0], "Cy");
  // Columns: 3 U_BATT, 4 AHZ, 5 T_BATT, 6 T_KÜHL, 7 KMZ, 8 LADU4, 9 GENER, 10 RECUP; the
  // same from 15 on at the switch-off.
  for (int column : {3, 4, 5, 6, 7, 9, 10, 11, 12, 15, 16, 17, 18, 19, 21, 22, 23, 24}) {
    double v = 0;
    EXPECT_TRUE(NumberIn(fields[column - 1], v)) << column << ": " << file.lines[1];
  }
  EXPECT_EQ(fields[7], "") << "no LADU4 in this profile: " << file.lines[1];
  double on = 0, off = 0;
  ASSERT_TRUE(NumberIn(fields[6], on));
  ASSERT_TRUE(NumberIn(fields[18], off));
  EXPECT_GE(on, 1234.5);
  EXPECT_GE(off, on) << "the counter never runs back: " << file.lines[1];
}

// A device of none of the known report sizes: its page, its values and its log, with the
// start topic for F1.
TEST_F(ProfilesE2E, AGenericDeviceIsShownAndLogged) {
  e2e::WriteWholeFile(work_.File("SEL.TAG"), "ERRBITS\r\nU_BATT\r\nT_BATT\r\n");
  ASSERT_NO_FATAL_FAILURE(Start("BATT10.PRF", {}, "LOG:DATA OVERWRITE LOGSEC:1 TAGFILE:SEL",
                                "BATT10 - battery supervisor (example)"));
  double volts = 0;
  EXPECT_TRUE(WaitForNumber(
      22, 5, 6, [](double x) { return x > 100; }, volts))
      << tmux_->Capture();
  tmux_->SendKeys({"F1"});
  EXPECT_TRUE(tmux_->WaitForText("To leave the program press F10.")) << tmux_->Capture();
  tmux_->SendKeys({"Escape"});
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  std::string text;
  do {
    text = e2e::ReadWholeFile(work_.File("DATA.CSV"));
    if (e2e::SplitCrLfLines(text).lines.size() >= 4) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  } while (std::chrono::steady_clock::now() < end);
  EndWithF10();
  const e2e::FileLines file = e2e::SplitCrLfLines(text);
  ASSERT_GE(file.lines.size(), 4u) << text;
  EXPECT_EQ(file.lines[0], "ZEIT;U_BATT;T_BATT;ERRBITS") << text;
  for (size_t i = 1; i < file.lines.size(); ++i) {
    const std::vector<std::string> fields = e2e::SplitFields(file.lines[i]);
    ASSERT_EQ(fields.size(), 4u) << file.lines[i];
    EXPECT_EQ(fields[0].size(), 8u) << file.lines[i];  // hh:mm:ss
    double v = 0;
    EXPECT_TRUE(NumberIn(fields[1], v) && v > 100) << file.lines[i];
  }
}

// The motor controller's stopwatch tag is named like the log's time column: a headless run,
// which logs every named tag, writes that column once.
TEST_F(ProfilesE2E, HeadlessLogOfTheMotorControllerHasOneTimeColumn) {
  Copy("ZTR.PRF");
  sim_ = std::make_unique<e2e::SimulatorProcess>(
      std::vector<std::string>{"--profile-file", work_.File("ZTR.PRF")});
  ASSERT_FALSE(sim_->Pty().empty());
  e2e::TmuxOptions o;
  o.env = {{"COM1", sim_->Pty()}};
  o.workDir = work_.Path();
  // A headless run reads no keys: it is ended by its PID after a few rows.
  tmux_ = std::make_unique<TmuxSession>(
      e2e::ShellQuote(e2e::BuildPath("monitor/monitor")) +
          " --headless E PROFILE:ZTR.PRF LOG:DATA LOGSEC:1 2>err.txt & m=$!; sleep 6;"
          " kill -TERM $m; wait $m",
      o);
  ASSERT_TRUE(tmux_->Started());
  EXPECT_EQ(tmux_->WaitForExit(20000), 0) << e2e::ReadWholeFile(work_.File("err.txt"));
  const std::string text = e2e::ReadWholeFile(work_.File("DATA.CSV"));
  const e2e::FileLines file = e2e::SplitCrLfLines(text);
  ASSERT_GE(file.lines.size(), 3u) << text << e2e::ReadWholeFile(work_.File("err.txt"));
  const std::vector<std::string> header = e2e::SplitFields(file.lines[0]);
  EXPECT_EQ(std::count(header.begin(), header.end(), "ZEIT"), 1) << file.lines[0];
  EXPECT_EQ(header.size(), 14u) << file.lines[0];  // the time and 13 of the 14 tags
  EXPECT_EQ(e2e::SplitFields(file.lines[1]).size(), header.size()) << file.lines[1];
}

// A faulty file ends the start-up before the terminal is taken: one line, exit code 11.
TEST_F(ProfilesE2E, FaultyFileEndsTheStartWithOneLine) {
  const struct {
    const char* text;
    const char* line;
  } cases[] = {
      {"words 14\ncolour blue\n", "PROFILE BAD.PRF, line 2: unknown field \"colour\"\n"},
      {"words 14\nslot 1 U_BATT 4 100 0 \"###.##\" 3 2 1\nslot 2 U_BATT 4 100 0 \"###.##\" 4 2 2\n",
       "PROFILE BAD.PRF, line 3: name \"U_BATT\" given twice (first on line 2)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    e2e::WriteWholeFile(work_.File("BAD.PRF"), c.text);
    e2e::TmuxOptions o;
    o.workDir = work_.Path();
    o.env = {{"COM1", "/dev/null"}};
    tmux_ = std::make_unique<TmuxSession>(e2e::MonitorCommand("E PROFILE:BAD.PRF 2>err.txt"), o);
    ASSERT_TRUE(tmux_->Started());
    EXPECT_EQ(tmux_->WaitForExit(), 11) << tmux_->Capture();
    EXPECT_EQ(e2e::ReadWholeFile(work_.File("err.txt")), c.line);
    EXPECT_TRUE(e2e::TerminalRestored(*tmux_)) << tmux_->Capture();
    EXPECT_EQ(work_.Entries(), (std::vector<std::string>{"BAD.PRF", "err.txt"}));
    tmux_.reset();
  }
}

}  // namespace
