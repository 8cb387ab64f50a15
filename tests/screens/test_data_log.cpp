/*
 * Tests the data log from opening to closing, on files of a temporary drive and under a clock that
 * moves only when a test advances it. A log is opened, gets a header naming the marked tags, and
 * then rows made of a time and the values; the tests read the file back and compare its contents.
 * They also cover rotation, a full disk, a header that cannot be written, and the questions about
 * interval and overwriting, whose answers are scripted as keys before the call. Tags, settings and
 * the open file are shared through the session, so the tags must be set before a header or row is
 * written.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "log_test_support.h"
#include "monitor/app/loop_hooks.h"
#include "monitor/screens/data_log.h"
#include "platform/keys.h"
#include "tests/support/disk_room.h"
#include "tests/support/scripted_input.h"
#include "tests/toolkit/markup_test_fixture.h"
#include "toolkit/file_dialog.h"
#include "toolkit/string_helpers.h"

namespace mon {
namespace {

using logtest::TagSpec;
using logtest::UseTags;

// Scripted among the key codes, after the Enter that ends the typed name.
constexpr uint16_t kDialogOk = 10;  // the file dialog's OK zone

class DataLogTest : public logtest::LogTest {
 protected:
  void SetUp() override {
    LogTest::SetUp();
    tk::ResetFileDialog();
    InstallDataLogHooks(hooks);
    // The hour, minute and second given here are the 14:05:09 of the expected rows.
    host::UseFakeClock(host::DateTime{2026, 12, 22, 2, 14, 5, 9, 0});
    session.settings.logOn = true;
    session.settings.english = true;
    // The markup dialog has its own language switch, which must agree with the one in the
    // settings.
    tk::TheMarkup().EnglishTexts = true;
  }
  void TearDown() override {
    tk::ResetFileDialog();
    LogTest::TearDown();
  }

  // Filled by InstallDataLogHooks in SetUp. LogRows calls the log through these entries, the other
  // tests call the functions directly.
  LoopHooks hooks;
};

// ---- header and rows ------------------------------------------------------------------

struct RowCase {
  // Becomes part of the test's name, where googletest accepts only letters, digits and
  // underscores.
  const char* name;
  std::vector<TagSpec> tags;
  std::string header;
  std::string row;
};
// Googletest finds this function by the argument's type and prints the name; without it a failing
// case would be shown as raw bytes.
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class LogRows : public DataLogTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(LogRows, HeaderAndRowReachTheFileWhenComplete) {
  const RowCase& c = GetParam();
  UseTags(session, c.tags);
  session.settings.logFileName = "DATA.CSV";

  // The order matters: the file must be open before the header, and the time begins the row that
  // the values complete.
  hooks.openDataLog(session);
  hooks.writeLogHeader(session);
  EXPECT_EQ(ReadFile("DATA.CSV"), c.header + "\r\n");
  hooks.writeLogTime(session);
  hooks.writeLogValues(session);
  // Complete rows are on disk while the file is still open.
  EXPECT_EQ(ReadFile("DATA.CSV"), c.header + "\r\n" + c.row + "\r\n");
  hooks.closeDataLog(session);
  EXPECT_FALSE(session.dataLog.file.IsOpen());
}

// Each value is formatted with its tag's picture and stripped of blanks: 144.8 under ####.##
// becomes 144.80, and 7 under ##### becomes 7. The number 1234567 does not fit the five places
// before the point of #####.###, so the picture itself is logged.
INSTANTIATE_TEST_SUITE_P(
    DataLog, LogRows,
    ::testing::Values(RowCase{"none_marked", {{"U_BATT", "####.##", 144.8}}, "ZEIT", "14:05:09"},
                      RowCase{"marked_in_slot_order",
                              {{"U_BATT", "####.##", 144.8, true},
                               {"T_BATT", "###.##", 25, false},
                               {"I_BATT", "#####.###", 22, true}},
                              "ZEIT;U_BATT;I_BATT",
                              "14:05:09;144.80;22.000"},
                      RowCase{"blanks_stripped",
                              {{"I_BATT", "#####.###", -3.5, true}, {"AH", "#####", 7, true}},
                              "ZEIT;I_BATT;AH",
                              "14:05:09;-3.500;7"},
                      RowCase{"overflow_logs_the_picture",
                              {{"TENER", "#####.###", 1234567, true}, {"U", "##", 5, true}},
                              "ZEIT;TENER;U",
                              "14:05:09;#####.###;5"},
                      // The stopwatch tag of the driving kinds is named like the time column.
                      RowCase{"a_tag_named_like_the_time_column_stays_out",
                              {{"KMZ", "####.#", 12.5, true},
                               {"ZEIT", "######", 140509, true},
                               {"U_BATT", "###.##", 48, true}},
                              "ZEIT;KMZ;U_BATT",
                              "14:05:09;12.5;48.00"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataLogTest, EachPagePreparationAddsAHeaderBlock) {
  UseTags(session, {{"U_BATT", "###.#", 48.26, true}});
  session.settings.logFileName = "DATA.CSV";
  OpenDataLog(session);
  WriteLogHeader(session);
  WriteLogTime(session.dataLog);
  WriteLogValues(session);
  // I_BATT now comes first, so the marked names differ from the last header and a second block
  // starts in the same file.
  UseTags(session, {{"I_BATT", "##.#", 1.5, true}, {"U_BATT", "###.#", 49, true}});
  // 61000 milliseconds take the clock from 14:05:09 to 14:06:10.
  host::AdvanceFakeClock(61000);
  WriteLogHeader(session);
  WriteLogTime(session.dataLog);
  WriteLogValues(session);
  CloseDataLog(session.dataLog);
  EXPECT_EQ(ReadFile("DATA.CSV"),
            "ZEIT;U_BATT\r\n14:05:09;48.3\r\n"
            "ZEIT;I_BATT;U_BATT\r\n14:06:10;1.5;49.0\r\n");
}

// The fault a user met: paging the banner wrote the header again in the middle of the file.
TEST_F(DataLogTest, APagePreparationWithTheSameColumnsAddsNoHeader) {
  UseTags(session, {{"U_BATT", "###.#", 48.26, true}, {"I_BATT", "##.#", 1.5, true}});
  session.settings.logFileName = "DATA.CSV";
  OpenDataLog(session);
  // The header is asked for on each of the three passes but written once, because the column names
  // stay the same.
  for (int page = 0; page < 3; ++page) {
    WriteLogHeader(session);
    WriteLogTime(session.dataLog);
    WriteLogValues(session);
  }
  // Another profile with the same marked names keeps the columns too.
  UseTags(session,
          {{"U_BATT", "###.#", 49, true}, {"T_BATT", "##", 20}, {"I_BATT", "##.#", 2, true}});
  // The unmarked T_BATT moves I_BATT from slot 2 to slot 3, but the marked names are still U_BATT
  // and I_BATT in that order, and they decide whether a header is due.
  WriteLogHeader(session);
  WriteLogTime(session.dataLog);
  WriteLogValues(session);
  CloseDataLog(session.dataLog);
  EXPECT_EQ(ReadFile("DATA.CSV"),
            "ZEIT;U_BATT;I_BATT\r\n14:05:09;48.3;1.5\r\n14:05:09;48.3;1.5\r\n14:05:09;48.3;1.5\r\n"
            "14:05:09;49.0;2.0\r\n");
  // A new file gets its header again.
  session.settings.overwriteLog = true;
  // DATA.CSV exists by now, so without overwriteLog this would bring up the overwrite question.
  // Opening forgets the last header, and the same columns are written again.
  OpenDataLog(session);
  WriteLogHeader(session);
  CloseDataLog(session.dataLog);
  EXPECT_EQ(ReadFile("DATA.CSV"), "ZEIT;U_BATT;I_BATT\r\n");
}

// The fault a user met: on a full disk a row was cut mid-value, and the rows after the
// space came back were glued to it.
TEST_F(DataLogTest, AFullThenFreeDiskLeavesOnlyWholeRows) {
  UseTags(session, {{"U_BATT", "###.##", 130.34, true}, {"I_BATT", "##.#", 33.6, true}});
  session.settings.logFileName = "DATA.CSV";
  OpenDataLog(session);
  WriteLogHeader(session);
  testsupport::DiskRoom room;
  // A row such as 14:05:11;130.34;33.6 takes 22 bytes with its line end. Room for 13 would cut the
  // second row after "130.", room for 0 and 5 stops the next two, and the last two have space
  // again.
  for (size_t roomBefore : {SIZE_MAX, size_t{13}, size_t{0}, size_t{5}, SIZE_MAX, SIZE_MAX}) {
    room.bytes = roomBefore;
    // A second per row gives each its own time, so the jump from 14:05:10 to 14:05:14 in the file
    // shows which rows are missing.
    host::AdvanceFakeClock(1000);
    WriteLogTime(session.dataLog);
    WriteLogValues(session);
  }
  // The rows of 14:05:11 to 14:05:13 count as lost. That includes the one with room for 13 bytes,
  // of which nothing may stay in the file.
  EXPECT_EQ(LogRowsLost(session.dataLog), 3);
  CloseDataLog(session.dataLog);
  EXPECT_EQ(ReadFile("DATA.CSV"),
            "ZEIT;U_BATT;I_BATT\r\n14:05:10;130.34;33.6\r\n14:05:14;130.34;33.6\r\n"
            "14:05:15;130.34;33.6\r\n");
}

// A rotation: the file moved away and the log reopened, or the file emptied under it
// (copytruncate). Each file starts with the header, so it can be read on its own.
TEST_F(DataLogTest, AReopenedOrEmptiedLogStartsWithItsHeaderAgain) {
  UseTags(session, {{"U_BATT", "###.#", 48.26, true}});
  session.settings.logFileName = "DATA.CSV";
  OpenDataLog(session);
  WriteLogHeader(session);
  // Writes one complete row without asking for a header. WriteLogHeader is called just once in
  // this test, so the later headers must come from the log itself.
  const auto row = [this] {
    WriteLogTime(session.dataLog);
    WriteLogValues(session);
  };
  const auto move = [this](const char* to) {
    // ASSERT_EQ leaves by a plain return, so the lambda must return void, and a failure ends the
    // lambda but not the test.
    ASSERT_EQ(std::rename(HostPath("DATA.CSV").c_str(), HostPath(to).c_str()), 0);
  };
  row();
  move("DATA.CSV.1");
  row();  // still into the moved file, as long as it is open
  // The name is free after the move, so this makes a new DATA.CSV, while both rows so far stay in
  // DATA.CSV.1.
  EXPECT_EQ(ReopenDataLog(session.dataLog), 0);
  row();
  // The file is emptied while the log holds it open, with no reopen in between. The next row must
  // notice this, start with the header, and begin at the start of the file instead of the old
  // write position.
  ASSERT_EQ(truncate(HostPath("DATA.CSV").c_str(), 0), 0);
  row();
  row();
  // A name that cannot be opened now is tried again at the next reopen.
  move("DATA.CSV.2");
  // A folder of the same name keeps the log from opening its file. The reopen returns an error
  // code and the program goes on.
  std::filesystem::create_directory(HostPath("DATA.CSV"));
  EXPECT_EQ(ReopenDataLog(session.dataLog), host::dos_error::kAccessDenied);
  row();  // lost, as rows without a file are
  std::filesystem::remove(HostPath("DATA.CSV"));
  // After the failed attempt the log still wants its file, so this reopen opens it and the next
  // row gets a header.
  EXPECT_EQ(ReopenDataLog(session.dataLog), 0);
  row();
  CloseDataLog(session.dataLog);
  const std::string header = "ZEIT;U_BATT\r\n";
  const std::string line = "14:05:09;48.3\r\n";
  EXPECT_EQ(ReadFile("DATA.CSV.1"), header + line + line);
  // The row written right after the first reopen went with the truncation; these two followed it.
  EXPECT_EQ(ReadFile("DATA.CSV.2"), header + line + line);
  EXPECT_EQ(ReadFile("DATA.CSV"), header + line);
  // A log closed on purpose stays closed.
  EXPECT_EQ(ReopenDataLog(session.dataLog), 0);
  // CloseDataLog ends the wish for a file, which a failed reopen does not, so there is nothing to
  // open and the result is 0.
  EXPECT_FALSE(session.dataLog.file.IsOpen());
}

TEST_F(DataLogTest, RowsAreSkippedQuietlyWithoutAFile) {
  UseTags(session, {{"U_BATT", "###.#", 48, true}});
  // No log was opened before this. Writing a row then neither fails nor creates a file.
  WriteLogTime(session.dataLog);
  WriteLogValues(session);
  EXPECT_FALSE(session.dataLog.file.IsOpen());
  EXPECT_FALSE(Exists("logfile.CSV"));
}

TEST(LogTexts, TimeHasTwoDigitFields) {
  EXPECT_EQ(LogTimeText(0, 0, 0), "00:00:00");
  EXPECT_EQ(LogTimeText(9, 5, 7), "09:05:07");
  EXPECT_EQ(LogTimeText(23, 59, 59), "23:59:59");
}

// ---- a header that cannot be written ----------------------------------------------------

struct HeaderFailure {
  const char* name;
  const char* fileName;
  bool fullDisk;
  // Expected both as the exit code of the process and in its message on the error output.
  int code;
};
void PrintTo(const HeaderFailure& c, std::ostream* os) { *os << c.name; }

class HeaderFailures : public DataLogTest, public ::testing::WithParamInterface<HeaderFailure> {};

TEST_P(HeaderFailures, EndTheProgramWithTheIoErrorCode) {
  // In this style the child process runs the test again from its start, fixture included, until it
  // reaches the statement that has to exit.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const HeaderFailure& c = GetParam();
  if (c.fullDisk) FullDiskFile(c.fileName);
  session.settings.logFileName = c.fileName;
  // An existing file would otherwise bring up the overwrite question, and no keys are scripted to
  // answer it.
  session.settings.overwriteLog = true;
  UseTags(session, {{"U_BATT", "###.#", 48, true}});
  OpenDataLog(session);
  // Opening leaves the log on in both cases, even when the file could not be created; the failure
  // ends the program at the header.
  EXPECT_TRUE(session.settings.logOn);
  EXPECT_EXIT(WriteLogHeader(session), ::testing::ExitedWithCode(c.code),
              "Runtime error " + std::to_string(c.code));
}

INSTANTIATE_TEST_SUITE_P(DataLog, HeaderFailures,
                         ::testing::Values(HeaderFailure{"full_disk", "FULL.CSV", true, 101},
                                           HeaderFailure{"not_created", "NODIR\\X.CSV", false, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the interval question --------------------------------------------------------------

struct IntervalCase {
  const char* name;
  bool english;
  // A value other than 0 counts as already given, and no question is answered: the case with 30
  // scripts no keys.
  int32_t preset;
  std::vector<uint16_t> keys;
  int32_t seconds;
  bool logOn;
};
void PrintTo(const IntervalCase& c, std::ostream* os) { *os << c.name; }

class IntervalQuestion : public DataLogTest, public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(IntervalQuestion, SetsTheSecondsOrEndsTheLog) {
  const IntervalCase& c = GetParam();
  Settings& s = session.settings;
  s.english = c.english;
  s.logSeconds = c.preset;
  s.logFileName = "DATA.CSV";
  OpenDataLog(session);
  for (uint16_t k : c.keys) hosttest::ScriptKeys({k});
  tk::ZoneList zones;
  tk::InitZones(zones);
  AskLogInterval(session, 2, zones);
  // Each scripted key must be used up, which shows that the question read the whole answer.
  EXPECT_TRUE(hosttest::ScriptEmpty());
  EXPECT_EQ(s.logSeconds, c.seconds);
  EXPECT_EQ(s.logOn, c.logOn);
  // Ending the log at the question also closes the file that was opened before it.
  EXPECT_EQ(session.dataLog.file.IsOpen(), c.logOn);
  // F10 is spent on the question here and must not end the program as well.
  EXPECT_FALSE(tk::TheInput().QuitFlag);
  EXPECT_EQ(RowText(2, 2, 35), c.english ? " Seconds between writing of data :"
                                         : " Sekunden zwischen Aufzeichnungen:");
  // The question takes columns 2 to 35 and the number the five columns 37 to 41. The cells around
  // the number must be blank: column 36 and columns 42 to 75, 1 + 34 = 35 cells.
  EXPECT_EQ(RowText(2, 36, 36) + RowText(2, 42, 75), std::string(35, ' '));
  if (c.preset != 0) {
    EXPECT_EQ(RowText(2, 37, 41), tk::FormatPicture(c.preset, "#####"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    DataLog, IntervalQuestion,
    ::testing::Values(IntervalCase{"zero_asks_again_later", true, 0, {'0', keys::kEnter}, 0, true},
                      IntervalCase{"typed_seconds", true, 0, {'2', '5', keys::kEnter}, 25, true},
                      IntervalCase{"german", false, 0, {'7', keys::kEnter}, 7, true},
                      IntervalCase{"esc_ends_the_log", true, 0, {keys::kEsc}, 0, false},
                      IntervalCase{"f10_ends_the_log_only", true, 0, {keys::kF10}, 0, false},
                      IntervalCase{"given_by_option", true, 30, {}, 30, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LogInterval, AnswersOutsideTheRangeAreNotTaken) {
  // Answers from 0 to 99999 are taken, as many as five digits can hold, and nullopt stands for a
  // refused one. A half is rounded up: 12.5 gives 13, where rounding to even would give 12.
  const struct {
    double value;
    std::optional<int> seconds;
  } cases[] = {{0, 0},
               {1, 1},
               {12.5, 13},
               {99999, 99999},
               {100000, std::nullopt},
               {123456, std::nullopt},
               {-1, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(LogIntervalFromAnswer(c.value), c.seconds) << c.value;
}

// ---- the overwrite question -------------------------------------------------------------

struct OverwriteCase {
  const char* name;
  std::vector<std::string> existing;  // files that hold "old"
  std::string logFileName;
  bool overwriteOption;
  bool english;
  std::vector<uint16_t> keys;
  // Counts the questions shown. Picking an existing file in the file dialog leads to a second one.
  size_t questions;
  bool logOn;
  // Compared only if the log stays on. A name chosen in the dialog comes back with its full path,
  // such as C:\DIR\NEW.CSV, while one kept from the settings stays as given.
  std::string finalName;
  std::vector<std::string> emptied;  // files the log made (empty); the others keep "old"
};
void PrintTo(const OverwriteCase& c, std::ostream* os) { *os << c.name; }

class OverwriteAnswers : public DataLogTest, public ::testing::WithParamInterface<OverwriteCase> {
 protected:
  // Filled by the recorder during OpenDataLog, one element for each question shown.
  std::vector<markup_test::Shown> shown_;
};

TEST_P(OverwriteAnswers, DecideTheFile) {
  const OverwriteCase& c = GetParam();
  // The text tells the files apart afterwards: opening a log empties its file, and a file left
  // alone still holds "old".
  for (const std::string& f : c.existing) WriteFile(f, "old");
  Settings& s = session.settings;
  s.logFileName = c.logFileName;
  s.overwriteLog = c.overwriteOption;
  s.english = c.english;
  tk::TheMarkup().EnglishTexts = c.english;
  markup_test::RecordShowings(shown_);
  for (uint16_t k : c.keys) hosttest::ScriptKeys({k});

  OpenDataLog(session);

  // F10 and Ctrl-C are taken from the script even where no question appears.
  EXPECT_TRUE(hosttest::ScriptEmpty());
  ASSERT_EQ(shown_.size(), c.questions);
  EXPECT_EQ(s.logOn, c.logOn);
  EXPECT_EQ(session.dataLog.file.IsOpen(), c.logOn);
  if (c.logOn) {
    EXPECT_EQ(s.logFileName, c.finalName);
  }
  // The file dialog may have worked in another folder, such as DIR, but the current one must be
  // the root again.
  EXPECT_EQ(host::CurrentDir(), "C:\\");
  for (const std::string& f : c.existing) {
    bool made = std::find(c.emptied.begin(), c.emptied.end(), f) != c.emptied.end();
    EXPECT_EQ(ReadFile(f), made ? "" : "old") << f;
  }
  for (const std::string& f : c.emptied) EXPECT_TRUE(Exists(f)) << f;
  if (!shown_.empty()) {
    // The question names the file from the settings, not the one chosen later. The German literal
    // is split after \x81 because the b and e that follow are hex digits and would be read as part
    // of the escape.
    EXPECT_EQ(shown_[0].rows[1], c.english ? " Do you want to overwrite " + c.logFileName + " ?"
                                           : " Wollen Sie " + c.logFileName +
                                                 " \x81"
                                                 "berschreiben ?");
  }
}

const uint16_t kN = 'n', kEnter = keys::kEnter;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    DataLog, OverwriteAnswers,
    ::testing::Values(
        OverwriteCase{"yes", {"LOG.CSV"}, "LOG.CSV", false, true, {'y'}, 1, true, "LOG.CSV",
                      {"LOG.CSV"}},
        OverwriteCase{"german_ja", {"LOG.CSV"}, "LOG.CSV", false, false, {'j'}, 1, true,
                      "LOG.CSV", {"LOG.CSV"}},
        OverwriteCase{"esc", {"LOG.CSV"}, "LOG.CSV", false, true, {keys::kEsc}, 1, false, "", {}},
        OverwriteCase{"no_and_a_new_name_in_a_folder",
                      {"DIR/LOG.CSV"}, "DIR\\LOG.CSV", false, true,
                      {kN, 'N', 'E', 'W', kEnter, kDialogOk}, 1, true, "C:\\DIR\\NEW.CSV",
                      {"DIR/NEW.CSV"}},
        OverwriteCase{"no_then_an_existing_name_is_asked_again",
                      {"LOG.CSV", "OTHER.CSV"}, "LOG.CSV", false, true,
                      {kN, 'O', 'T', 'H', 'E', 'R', kEnter, kDialogOk, 'y'}, 2, true,
                      "C:\\OTHER.CSV", {"OTHER.CSV"}},
        OverwriteCase{"no_then_esc_in_the_file_dialog", {"LOG.CSV"}, "LOG.CSV", false, true,
                      {kN, keys::kEsc}, 1, false, "", {}},
        OverwriteCase{"overwrite_option_asks_nobody", {"LOG.CSV"}, "LOG.CSV", true, true, {}, 0,
                      true, "LOG.CSV", {"LOG.CSV"}},
        OverwriteCase{"new_file_asks_nobody", {}, "NEW.CSV", false, true, {}, 0, true, "NEW.CSV",
                      {"NEW.CSV"}},
        OverwriteCase{"f10_before_the_question", {"LOG.CSV"}, "LOG.CSV", false, true,
                      {keys::kF10}, 0, false, "", {}},
        OverwriteCase{"ctrl_c_with_a_new_file", {}, "NEW.CSV", false, true, {keys::kCtrlC}, 0,
                      false, "", {}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(DataLogTest, AQuitKeyAfterTheQuestionStaysForTheMainLoop) {
  WriteFile("LOG.CSV", "old");
  session.settings.logFileName = "LOG.CSV";
  std::vector<markup_test::Shown> shown;
  markup_test::RecordShowings(shown);
  hosttest::ScriptKeys({keys::kF10});
  OpenDataLog(session);
  EXPECT_FALSE(session.settings.logOn);
  // F10 turns the log off, but the request to quit stays set and the key can still be read. At the
  // interval question, F10 ends the log alone.
  EXPECT_TRUE(tk::QuitRequested());
  EXPECT_EQ(tk::NextKey(), keys::kF10);
}

TEST_F(DataLogTest, ANameCannotBecomeATagOrALink) {
  std::vector<markup_test::Shown> plain, angled;
  markup_test::RecordShowings(plain);
  hosttest::ScriptKeys({keys::kEsc});
  {
    // Locals are destroyed in reverse order, so the document, declared first, outlives the scope
    // that uses it.
    const std::string doc = OverwriteQuestion("LOG.CSV", true);
    const tk::HelpTextScope scope(doc);
    tk::AskUser("*");
  }
  markup_test::RecordShowings(angled);
  hosttest::ScriptKeys({keys::kEsc});
  {
    // Unchanged, <A> would be read as a tag and <:C:64> as a link. Doubling each < makes the
    // markup show a single one, so the question displays the name as it is.
    const std::string doc = OverwriteQuestion("<A><:C:64>.CSV", true);
    EXPECT_NE(doc.find("<<A><<:C:64>.CSV"), std::string::npos);
    const tk::HelpTextScope scope(doc);
    tk::AskUser("*");
  }
  ASSERT_EQ(plain.size(), 1u);
  ASSERT_EQ(angled.size(), 1u);
  EXPECT_EQ(angled[0].rows[1], " Do you want to overwrite <A><:C:64>.CSV ?");
  // A link in the name would add a zone, so the count must equal that of the plain name.
  EXPECT_EQ(angled[0].zones.size(), plain[0].zones.size());
}

}  // namespace
}  // namespace mon
