// The monitor's files and the banner page, end to end: the data log with a tag file and
// with interactive marking, the overwrite question, the banner's big digits and paging,
// the on/off log with the user's name, and an end by SIGTERM while logging.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "monitor/core/profiles.h"
#include "tests/e2e/monitor_e2e_support.h"
#include "tests/e2e/sent_reports.h"
#include "tests/support/tmux_session.h"
#include "tools/vkrsim/stream.h"

namespace {

using e2e::FileLines;
using e2e::RowsFollowStream;
using e2e::TempFolder;
using e2e::TmuxSession;

constexpr int kSeed = 7;
constexpr const char* kPageTitle = "VKR  - monitor program on COM1";

// Whether the text has the shape: in the shape "9" stands for one digit, "#" for one or
// more digits, every other character for itself.
bool HasShape(const std::string& text, const std::string& shape) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  size_t t = 0;
  for (char s : shape) {
    if (s == '9' || s == '#') {
      if (t >= text.size() || !digit(text[t])) return false;
      ++t;
      if (s == '#')
        while (t < text.size() && digit(text[t])) ++t;
    } else if (t >= text.size() || text[t++] != s) {
      return false;
    }
  }
  return t == text.size();
}

// --- Big digits --------------------------------------------------------------------------

// Rows 1 to 4 of the banner glyphs of the characters a number shows: F full, L lower half,
// U upper half block, "." blank. Row 5 of these glyphs is blank.
const std::map<std::string, char>& GlyphsToCharacters() {
  static const std::map<std::string, char> table = [] {
    const std::pair<char, const char*> glyphs[] = {
        {' ', "...................."}, {'-', "..........UUUUU....."}, {'.', "................FF.."},
        {'0', "LUUULF...FF...FULLLU"}, {'1', ".LF....F....F...LFL."}, {'2', "LUUUL...LU.LU..FLLLL"},
        {'3', "LUUUL..LLU....FULLLU"}, {'4', "..LF..F.F.FLLFL...F."}, {'5', "FUUUUFLLL.....FULLLU"},
        {'6', ".LUU.FLLL.F...FULLLU"}, {'7', "UUUUF...F...F....F.."}, {'8', "LUUULULLLUF...FULLLU"},
        {'9', "LUUULF...F.UUUF.LLU."},
    };
    std::map<std::string, char> m;
    for (const auto& [c, rows] : glyphs) m[rows] = c;
    return m;
  }();
  return table;
}

char CellLetter(char cell) {
  switch (static_cast<unsigned char>(cell)) {
    case 0xDB: return 'F';
    case 0xDC: return 'L';
    case 0xDF: return 'U';
    case ' ': return '.';
    default: return '?';
  }
}

// The text in big digits whose block starts at row top + 1, from column 15 (11 characters
// at most), blanks removed; nothing when a cell holds no glyph of the table.
std::optional<std::string> ReadBigText(const std::vector<std::string>& rows, int top) {
  std::string text;
  for (int i = 0; i < 11; ++i) {
    std::string key;
    for (int r = 1; r <= 4; ++r)
      for (char cell : e2e::ScreenCells(rows, 15 + 6 * i, top + r, 5)) key += CellLetter(cell);
    if (e2e::ScreenCells(rows, 15 + 6 * i, top + 5, 5) != "     ") return std::nullopt;
    auto it = GlyphsToCharacters().find(key);
    if (it == GlyphsToCharacters().end()) return std::nullopt;
    if (it->second != ' ') text += it->second;
  }
  return text;
}

bool HasBlockCharacters(const std::string& screen) {
  return screen.find("\xE2\x96\x88") != std::string::npos &&  // full block
         screen.find("\xE2\x96\x84") != std::string::npos &&  // lower half
         screen.find("\xE2\x96\x80") != std::string::npos;    // upper half
}

// A field of the device page and the label the marking gives it.
struct FieldCell {
  int col, row;
  const char* label;
};

// --- The fixture ----------------------------------------------------------------------------

class LoggingE2E : public testing::Test {
 protected:
  void StartSimulator(const std::vector<std::string>& options) {
    sim_ = e2e::SeededSimulator(kSeed, options);
    ASSERT_FALSE(sim_->Pty().empty());
  }
  void StartMonitor(const std::string& options, const std::string& ready) {
    e2e::TmuxOptions o;
    o.env = {{"COM1", sim_->Pty()}};
    o.workDir = work_.Path();
    tmux_ = std::make_unique<TmuxSession>(e2e::MonitorCommand(options), o);
    ASSERT_TRUE(tmux_->Started());
    ASSERT_TRUE(tmux_->WaitForText(ready, 15000)) << tmux_->Capture();
  }
  void EndWithF10() {
    tmux_->SendKeys({"F10"});
    EXPECT_EQ(tmux_->WaitForExit(15000), 0) << tmux_->Capture();
    EXPECT_TRUE(e2e::TerminalRestored(*tmux_)) << tmux_->Capture();
  }
  // Polls the file until `done` holds for its text; the text last read.
  template <typename Pred>
  std::string WaitForFile(const std::string& name, Pred done, int timeoutMs = 15000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string text;
    for (;;) {
      text = e2e::ReadWholeFile(work_.File(name));
      if (done(text) || std::chrono::steady_clock::now() >= deadline) return text;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  // Rows of the data log after the header, each split into the time and its values.
  static void CheckLogRows(const FileLines& file, const std::string& header, size_t minRows,
                           std::vector<std::vector<std::string>>& values) {
    ASSERT_TRUE(file.complete);
    ASSERT_GE(file.lines.size(), 1 + minRows);
    EXPECT_EQ(file.lines[0], header);
    const size_t columns = e2e::SplitFields(header).size();
    for (size_t i = 1; i < file.lines.size(); ++i) {
      std::vector<std::string> fields = e2e::SplitFields(file.lines[i]);
      ASSERT_EQ(fields.size(), columns) << "line " << i + 1 << ": " << file.lines[i];
      EXPECT_TRUE(HasShape(fields[0], "99:99:99")) << file.lines[i];
      values.emplace_back(fields.begin() + 1, fields.end());
    }
  }

  // Polls until every field shows its marking label.
  template <size_t N>
  bool WaitForLabels(const FieldCell (&cells)[N]) {
    for (int i = 0; i < 100; ++i) {
      auto rows = e2e::ScreenRows(tmux_->Capture());
      bool all = true;
      for (const FieldCell& c : cells)
        all = all && e2e::ScreenCells(rows, c.col, c.row, 1) == c.label;
      if (all) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  TempFolder work_;
  std::unique_ptr<e2e::SimulatorProcess> sim_;
  std::unique_ptr<TmuxSession> tmux_;  // ended before the simulator
};

// --- Data log ------------------------------------------------------------------------------

TEST_F(LoggingE2E, TagFileLogWritesTheSentValuesEverySecond) {
  e2e::WriteWholeFile(work_.File("SEL.TAG"), "T_END\r\nU_BATT\r\ni_batt\r\nNO_SUCH_TAG\r\n");
  // An older log is replaced without a question.
  e2e::WriteWholeFile(work_.File("DATA.CSV"), "old;content\r\n");
  ASSERT_NO_FATAL_FAILURE(StartSimulator({}));
  ASSERT_NO_FATAL_FAILURE(StartMonitor("E LOG:DATA OVERWRITE LOGSEC:1 TAGFILE:SEL", kPageTitle));
  // The interval is shown, not asked.
  WaitForFile("DATA.CSV",
              [](const std::string& t) { return e2e::SplitCrLfLines(t).lines.size() >= 5; });
  EndWithF10();

  const std::string text = e2e::ReadWholeFile(work_.File("DATA.CSV"));
  const FileLines file = e2e::SplitCrLfLines(text);
  std::vector<std::vector<std::string>> rows;
  // Slot order, whatever the order of the tag file.
  ASSERT_NO_FATAL_FAILURE(CheckLogRows(file, "ZEIT;U_BATT;I_BATT;T_END", 4, rows)) << text;
  EXPECT_TRUE(RowsFollowStream(rows, e2e::SentTexts({"U_BATT", "I_BATT", "T_END"}, 600, kSeed)))
      << text;
  EXPECT_NE(rows.front(), rows.back()) << text;  // the charge moves on
  // One row a second: the time stamps of neighbouring rows differ.
  for (size_t i = 2; i < file.lines.size(); ++i)
    EXPECT_NE(file.lines[i].substr(0, 8), file.lines[i - 1].substr(0, 8)) << text;
  EXPECT_EQ(e2e::ReadWholeFile(work_.File("LASTTAG.TAG")), "U_BATT\r\nI_BATT\r\nT_END\r\n");
}

// The fault a user met: with a MORV charger the first row was all zeros.
TEST_F(LoggingE2E, MorvLogStartsWithMorvValues) {
  e2e::WriteWholeFile(work_.File("SEL.TAG"), "U_BATT\r\nI_BATT\r\nPENER\r\n");
  ASSERT_NO_FATAL_FAILURE(StartSimulator({"--profile", "morv"}));
  ASSERT_NO_FATAL_FAILURE(
      StartMonitor("E LOG:DATA LOGSEC:1 TAGFILE:SEL", "MORV - monitor program on COM1"));
  WaitForFile("DATA.CSV",
              [](const std::string& t) { return e2e::SplitCrLfLines(t).lines.size() >= 3; });
  EndWithF10();

  const std::string text = e2e::ReadWholeFile(work_.File("DATA.CSV"));
  std::vector<std::vector<std::string>> rows;
  ASSERT_NO_FATAL_FAILURE(
      CheckLogRows(e2e::SplitCrLfLines(text), "ZEIT;U_BATT;I_BATT;PENER", 2, rows))
      << text;
  EXPECT_TRUE(RowsFollowStream(
      rows, e2e::SentTexts({"U_BATT", "I_BATT", "PENER"}, 600, kSeed, mon::kMorvProfile)))
      << text;
}

// The fault a user met: paging the banner wrote the header again in the middle of the log.
TEST_F(LoggingE2E, BannerPagingWritesNoSecondHeader) {
  const std::vector<std::string> names = {"U_BATT", "I_BATT", "T_END", "U_NETZ",
                                          "I_NETZ", "F_OUT",  "T_BATT"};
  std::string tagFile;
  for (const std::string& n : names) tagFile += n + "\r\n";
  e2e::WriteWholeFile(work_.File("BIG.TAG"), tagFile);
  ASSERT_NO_FATAL_FAILURE(StartSimulator({}));
  ASSERT_NO_FATAL_FAILURE(StartMonitor("E BANNER LOG:DATA LOGSEC:1 TAGFILE:BIG", " U_BATT :"));
  // Seven entries: the second space reaches the device page through a page preparation.
  for (const char* gone : {" U_BATT :", " T_BATT :"}) {
    tmux_->SendKeys({"Space"});
    EXPECT_TRUE(tmux_->WaitForTextGone(gone)) << tmux_->Capture();
  }
  EXPECT_TRUE(tmux_->WaitForText(kPageTitle)) << tmux_->Capture();
  const size_t before =
      e2e::SplitCrLfLines(e2e::ReadWholeFile(work_.File("DATA.CSV"))).lines.size();
  WaitForFile("DATA.CSV", [before](const std::string& t) {
    return e2e::SplitCrLfLines(t).lines.size() >= before + 2;
  });
  EndWithF10();

  const std::string text = e2e::ReadWholeFile(work_.File("DATA.CSV"));
  std::vector<std::vector<std::string>> rows;
  // One header, in slot order, and every row with its columns.
  ASSERT_NO_FATAL_FAILURE(CheckLogRows(
      e2e::SplitCrLfLines(text), "ZEIT;F_OUT;U_BATT;I_BATT;I_NETZ;T_END;T_BATT;U_NETZ", 3, rows))
      << text;
}

TEST_F(LoggingE2E, InteractiveMarkingNamesExactlyTheMarkedTags) {
  ASSERT_NO_FATAL_FAILURE(StartSimulator({}));
  ASSERT_NO_FATAL_FAILURE(
      StartMonitor("E LOG LOGSEC:1", "Mark fields with RETURN-key, skip other fields"));
  // Tab order: ERRBITS, I_NETZ, I_BATT, U_NESP, U_NETZ, U_BATT, T_END, ... The first field
  // is selected. ERRBITS is marked and unmarked again; T_END, I_BATT and U_BATT are marked.
  tmux_->SendKeys({"Enter", "Enter"});
  tmux_->SendKeys({"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Enter"});
  tmux_->SendKeys({"BTab", "BTab", "BTab", "BTab", "Enter"});
  tmux_->SendKeys({"Tab", "Tab", "Tab", "Enter"});
  const FieldCell cells[] = {
      {18, 4, "o"},  // ERRBITS
      {14, 6, "o"},  // I_NETZ
      {14, 8, "X"},  // I_BATT
      {34, 8, "X"},  // U_BATT
      {53, 4, "X"},  // T_END
      {53, 8, "o"},  // T_BATT
  };
  EXPECT_TRUE(WaitForLabels(cells)) << tmux_->Capture();
  tmux_->SendKeys({"Escape"});
  ASSERT_TRUE(tmux_->WaitForText(kPageTitle)) << tmux_->Capture();
  WaitForFile("logfile.CSV",
              [](const std::string& t) { return e2e::SplitCrLfLines(t).lines.size() >= 3; });
  EndWithF10();

  const std::string text = e2e::ReadWholeFile(work_.File("logfile.CSV"));
  std::vector<std::vector<std::string>> rows;
  ASSERT_NO_FATAL_FAILURE(
      CheckLogRows(e2e::SplitCrLfLines(text), "ZEIT;U_BATT;I_BATT;T_END", 2, rows))
      << text;
  EXPECT_TRUE(RowsFollowStream(rows, e2e::SentTexts({"U_BATT", "I_BATT", "T_END"}, 600, kSeed)))
      << text;
  EXPECT_EQ(e2e::ReadWholeFile(work_.File("LASTTAG.TAG")), "U_BATT\r\nI_BATT\r\nT_END\r\n");
}

TEST_F(LoggingE2E, ExistingLogAnsweredNoWritesTheNewNameAndKeepsTheOld) {
  const std::string old = "ZEIT;OLD\r\n12:00:00;1\r\n";
  e2e::WriteWholeFile(work_.File("logfile.CSV"), old);
  e2e::WriteWholeFile(work_.File("SEL.TAG"), "U_BATT\r\n");
  ASSERT_NO_FATAL_FAILURE(StartSimulator({}));
  ASSERT_NO_FATAL_FAILURE(
      StartMonitor("E LOG LOGSEC:1 TAGFILE:SEL", "Do you want to overwrite logfile.CSV ?"));
  // The buttons' words are held together by 0xFF, which the terminal shows as U+00A0.
  EXPECT_TRUE(tmux_->WaitForText("[No,\u00A0new\u00A0name]")) << tmux_->Capture();
  tmux_->SendKeys({"n"});
  ASSERT_TRUE(tmux_->WaitForText("Save file")) << tmux_->Capture();
  ASSERT_TRUE(tmux_->WaitForText("logfile.CSV")) << tmux_->Capture();
  // Typing replaces the name part; Enter ends the edit and moves on to OK, Enter takes it.
  tmux_->SendText("SECOND01");
  ASSERT_TRUE(tmux_->WaitForText("SECOND01.CSV")) << tmux_->Capture();
  tmux_->SendKeys({"Enter", "Enter"});
  ASSERT_TRUE(tmux_->WaitForText(kPageTitle)) << tmux_->Capture();
  WaitForFile("SECOND01.CSV",
              [](const std::string& t) { return e2e::SplitCrLfLines(t).lines.size() >= 3; });
  EndWithF10();

  std::vector<std::vector<std::string>> rows;
  const std::string text = e2e::ReadWholeFile(work_.File("SECOND01.CSV"));
  ASSERT_NO_FATAL_FAILURE(CheckLogRows(e2e::SplitCrLfLines(text), "ZEIT;U_BATT", 2, rows)) << text;
  EXPECT_EQ(e2e::ReadWholeFile(work_.File("logfile.CSV")), old);
  EXPECT_EQ(work_.Entries(),
            (std::vector<std::string>{"LASTTAG.TAG", "SECOND01.CSV", "SEL.TAG", "logfile.CSV"}));
}

TEST_F(LoggingE2E, SigtermWhileLoggingLeavesACompleteFile) {
  e2e::WriteWholeFile(work_.File("SEL.TAG"), "U_BATT\r\nI_BATT\r\nT_END\r\n");
  // As fast as the monitor reads, so that the signal finds it writing.
  ASSERT_NO_FATAL_FAILURE(StartSimulator({"--fast"}));
  ASSERT_NO_FATAL_FAILURE(
      StartMonitor("E LOG OVERWRITE TAGFILE:SEL", "Seconds between writing of data :"));
  // Interval 0: a row on every pass, so that the signal finds the log in the middle.
  tmux_->SendKeys({"0", "Enter"});
  ASSERT_TRUE(tmux_->WaitForText(kPageTitle)) << tmux_->Capture();
  WaitForFile("logfile.CSV",
              [](const std::string& t) { return e2e::SplitCrLfLines(t).lines.size() >= 50; });
  std::optional<int> pid = tmux_->FindProcess("monitor");
  ASSERT_TRUE(pid.has_value());
  ASSERT_EQ(kill(*pid, SIGTERM), 0);
  EXPECT_EQ(tmux_->WaitForExit(15000), 0) << tmux_->Capture();
  EXPECT_TRUE(e2e::TerminalRestored(*tmux_)) << tmux_->Capture();

  const std::string text = e2e::ReadWholeFile(work_.File("logfile.CSV"));
  std::vector<std::vector<std::string>> rows;
  ASSERT_NO_FATAL_FAILURE(
      CheckLogRows(e2e::SplitCrLfLines(text), "ZEIT;U_BATT;I_BATT;T_END", 50, rows))
      << text.substr(text.size() > 400 ? text.size() - 400 : 0);
}

// A signal in the marking dialog ends the program in order: the log gets its header, as
// with F10, and is no empty file.
TEST_F(LoggingE2E, EndingSignalsInTheMarkingDialogLeaveALogWithItsHeader) {
  ASSERT_NO_FATAL_FAILURE(StartSimulator({}));
  for (int sig : {SIGTERM, SIGQUIT, SIGPIPE}) {
    SCOPED_TRACE(sig);
    std::remove(work_.File("logfile.CSV").c_str());
    ASSERT_NO_FATAL_FAILURE(
        StartMonitor("E LOG OVERWRITE LOGSEC:1", "Mark fields with RETURN-key, skip other fields"));
    std::optional<int> pid = tmux_->FindProcess("monitor");
    ASSERT_TRUE(pid.has_value());
    ASSERT_EQ(kill(*pid, sig), 0);
    EXPECT_EQ(tmux_->WaitForExit(15000), 0) << tmux_->Capture();
    EXPECT_TRUE(e2e::TerminalRestored(*tmux_)) << tmux_->Capture();
    const std::string text = e2e::ReadWholeFile(work_.File("logfile.CSV"));
    const e2e::FileLines file = e2e::SplitCrLfLines(text);
    EXPECT_TRUE(file.complete) << text;
    ASSERT_FALSE(file.lines.empty()) << text;
    EXPECT_EQ(file.lines[0].rfind("ZEIT", 0), 0u) << text;
  }
}

// --- Banner ----------------------------------------------------------------------------------

// Whether the screen is a banner page of these entries from the top: each name at column
// 2 of its block's middle row, its value in big digits, which `valueOk` accepts.
using ValueCheck = std::function<bool(size_t entry, const std::string& big)>;

testing::AssertionResult BannerPageShows(const std::string& screen,
                                         const std::vector<std::string>& names,
                                         const ValueCheck& valueOk) {
  if (!HasBlockCharacters(screen)) return testing::AssertionFailure() << "no big digits";
  const auto rows = e2e::ScreenRows(screen);
  for (size_t k = 0; k < names.size(); ++k) {
    const int top = 5 * static_cast<int>(k);
    const std::string label = " " + names[k] + " :";
    if (e2e::ScreenCells(rows, 1, top + 3, static_cast<int>(label.size())) != label)
      return testing::AssertionFailure() << "no " << label << " on row " << top + 3;
    std::optional<std::string> big = ReadBigText(rows, top);
    if (!big) return testing::AssertionFailure() << "no big number for " << names[k];
    if (!valueOk(k, *big)) return testing::AssertionFailure() << names[k] << " shows " << *big;
  }
  return testing::AssertionSuccess();
}

// Polls until the page shows (a capture may fall between two draws).
testing::AssertionResult WaitForBannerPage(const TmuxSession& tmux,
                                           const std::vector<std::string>& names,
                                           const ValueCheck& valueOk) {
  testing::AssertionResult last = testing::AssertionFailure();
  std::string screen;
  for (int i = 0; i < 100; ++i) {
    screen = tmux.Capture();
    last = BannerPageShows(screen, names, valueOk);
    if (last) return last;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return testing::AssertionFailure() << last.message() << "\n" << screen;
}

TEST_F(LoggingE2E, BannerShowsTagFileValuesInBigDigitsAndPages) {
  const std::vector<std::string> names = {"U_BATT", "I_BATT", "T_END", "U_NETZ",
                                          "I_NETZ", "F_OUT",  "T_BATT"};
  std::string tagFile;
  for (const std::string& n : names) tagFile += n + "\r\n";
  e2e::WriteWholeFile(work_.File("BIG.TAG"), tagFile);
  ASSERT_NO_FATAL_FAILURE(StartSimulator({}));
  ASSERT_NO_FATAL_FAILURE(StartMonitor("E BANNER TAGFILE:BIG", " U_BATT :"));
  const auto sent = e2e::SentTexts(names, 600, kSeed);
  // A page from entry `first`: five entries, each value one that some report sent.
  auto page = [&](size_t first) {
    std::vector<std::string> shown(names.begin() + first, names.begin() + first + 5);
    return WaitForBannerPage(*tmux_, shown, [&](size_t k, const std::string& big) {
      for (const auto& report : sent)
        if (report[first + k] == big) return true;
      return false;
    });
  };

  EXPECT_TRUE(page(0));
  EXPECT_TRUE(tmux_->WaitForText(" Help <F1>")) << tmux_->Capture();
  EXPECT_TRUE(tmux_->WaitForText(" Exit <F10>")) << tmux_->Capture();
  // Seven entries: the second page is the last five, then the device page, then the first.
  tmux_->SendKeys({"Space"});
  EXPECT_TRUE(page(2));
  EXPECT_TRUE(tmux_->WaitForTextGone(" U_BATT :")) << tmux_->Capture();
  tmux_->SendKeys({"Space"});
  EXPECT_TRUE(tmux_->WaitForText(kPageTitle)) << tmux_->Capture();
  EXPECT_TRUE(tmux_->WaitForTextGone(" T_BATT :")) << tmux_->Capture();
  tmux_->SendKeys({"Space"});
  EXPECT_TRUE(page(0));
  // The banner is no data log: the tag file is no reason to write one.
  EndWithF10();
  EXPECT_EQ(work_.Entries(), (std::vector<std::string>{"BIG.TAG", "LASTTAG.TAG"}));
}

TEST_F(LoggingE2E, BannerMarkingLabelsEntriesAndShowsFewerThanFive) {
  ASSERT_NO_FATAL_FAILURE(StartSimulator({}));
  ASSERT_NO_FATAL_FAILURE(
      StartMonitor("E BANNER", "Mark fields with RETURN-key, skip other fields"));
  // ERRBITS, I_NETZ and I_BATT become entries 1, 2 and 3; unmarking ERRBITS moves the
  // others up to 1 and 2.
  tmux_->SendKeys({"Enter", "Tab", "Enter", "Tab", "Enter"});
  const FieldCell three[] = {{18, 4, "1"}, {14, 6, "2"}, {14, 8, "3"}, {34, 8, "o"}};
  const FieldCell two[] = {{18, 4, "o"}, {14, 6, "1"}, {14, 8, "2"}, {34, 8, "o"}};
  EXPECT_TRUE(WaitForLabels(three)) << tmux_->Capture();
  tmux_->SendKeys({"BTab", "BTab", "Enter"});
  EXPECT_TRUE(WaitForLabels(two)) << tmux_->Capture();
  tmux_->SendKeys({"Escape"});
  // Both pictures are #####.###.
  auto valueOk = [](size_t, const std::string& big) { return HasShape(big, "#.999"); };
  EXPECT_TRUE(WaitForBannerPage(*tmux_, {"I_NETZ", "I_BATT"}, valueOk));
  // Two entries: the page is cleared of the device page's frame.
  EXPECT_TRUE(tmux_->WaitForTextGone("Um_pk")) << tmux_->Capture();
  tmux_->SendKeys({"Space"});
  EXPECT_TRUE(tmux_->WaitForText(kPageTitle)) << tmux_->Capture();
  tmux_->SendKeys({"Space"});
  EXPECT_TRUE(WaitForBannerPage(*tmux_, {"I_NETZ", "I_BATT"}, valueOk));
  EndWithF10();
  EXPECT_EQ(e2e::ReadWholeFile(work_.File("LASTTAG.TAG")), "I_NETZ\r\nI_BATT\r\n");
}

// --- On/off log ------------------------------------------------------------------------------

// ONOFFLOG.CSV holds its header line and one period line of the user: name, stamp, ten
// values, "Off", stamp, ten values, each followed by ";", and the line ends with CR LF.
void CheckOnePeriod(const std::string& text, const std::string& user) {
  const std::string values = "U_BATT;AHZ;T_BATT;T_K\x9AHL;KMZ;LADU4;GENER;RECUP;TLADU;TENER;";
  const FileLines file = e2e::SplitCrLfLines(text);
  EXPECT_TRUE(file.complete) << text;
  ASSERT_EQ(file.lines.size(), 2u) << text;
  EXPECT_EQ(file.lines[0], "Name;TOn;" + values + "Off;TOff;" + values);
  // The VKR table has no AHZ, T_KÜHL, KMZ and RECUP: their columns stay empty.
  const std::vector<std::string> ten = {"#.99", "", "#.99", "", "", "#.9", "#", "", "#.9", "#"};
  std::vector<std::string> shapes = {user, "99.99.99 99:99:99"};
  shapes.insert(shapes.end(), ten.begin(), ten.end());
  shapes.insert(shapes.end(), {"Off", "99.99.99 99:99:99"});
  shapes.insert(shapes.end(), ten.begin(), ten.end());
  shapes.push_back("");
  const std::vector<std::string> fields = e2e::SplitFields(file.lines[1]);
  ASSERT_EQ(fields.size(), shapes.size()) << file.lines[1];
  for (size_t i = 0; i < shapes.size(); ++i)
    EXPECT_TRUE(HasShape(fields[i], shapes[i])) << "field " << i + 1 << ": " << file.lines[1];
  // The switch-off comes after the switch-on (compared on the same day only).
  if (fields[1].substr(0, 8) == fields[13].substr(0, 8)) {
    EXPECT_LE(fields[1], fields[13]) << file.lines[1];
  }
}

constexpr const char* kNameTitle = "Geben Sie Ihren Namen ein";

TEST_F(LoggingE2E, CheckUserWritesOnePeriodLineWithTheName) {
  // 12 reports (about 4 s), then 12 s of silence: the device counts as off after 5 s. At
  // the line's pace the ring holds the reports that come while the name is asked.
  ASSERT_NO_FATAL_FAILURE(StartSimulator({"--gap", "12,12"}));
  ASSERT_NO_FATAL_FAILURE(StartMonitor("E CHECKUSER", kNameTitle));
  tmux_->SendText("Anna B.");
  ASSERT_TRUE(tmux_->WaitForText("Anna B.")) << tmux_->Capture();
  tmux_->SendKeys({"Enter"});
  EXPECT_TRUE(tmux_->WaitForTextGone(kNameTitle)) << tmux_->Capture();
  const std::string text = WaitForFile(
      "ONOFFLOG.CSV",
      [](const std::string& t) {
        return t.find(";Off;") != std::string::npos && t.size() > 2 &&
               t.substr(t.size() - 2) == "\r\n";
      },
      20000);
  EndWithF10();
  CheckOnePeriod(e2e::ReadWholeFile(work_.File("ONOFFLOG.CSV")), "Anna B.");
}

TEST_F(LoggingE2E, SigtermDuringTheNameQuestionClosesThePeriod) {
  ASSERT_NO_FATAL_FAILURE(StartSimulator({}));
  ASSERT_NO_FATAL_FAILURE(StartMonitor("E CHECKUSER", kNameTitle));
  tmux_->SendText("Bo");
  ASSERT_TRUE(tmux_->WaitForText("Bo")) << tmux_->Capture();
  std::optional<int> pid = tmux_->FindProcess("monitor");
  ASSERT_TRUE(pid.has_value());
  ASSERT_EQ(kill(*pid, SIGTERM), 0);
  EXPECT_EQ(tmux_->WaitForExit(15000), 0) << tmux_->Capture();
  EXPECT_TRUE(e2e::TerminalRestored(*tmux_)) << tmux_->Capture();
  // The name typed so far, and the end record of the program's end.
  CheckOnePeriod(e2e::ReadWholeFile(work_.File("ONOFFLOG.CSV")), "Bo");
}

}  // namespace
