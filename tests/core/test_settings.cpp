/*
 * Checks how start options become a Settings record. Words from an option file and then from the
 * command line go through ApplyOption one after another, so a later word overrides an earlier one.
 * Most tests compare the whole record with the defaults plus the expected changes, which also
 * catches a side effect on some other field. The file tests work in a temporary folder and reset
 * the DOS drive mapping, which is shared by the process. The last tests check that the help text
 * and the option table agree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "monitor/app/startup.h"
#include "monitor/core/settings.h"
#include "monitor/screens/help_document.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "toolkit/markup_dialog.h"

namespace mon {
namespace {

namespace fs = std::filesystem;

std::string Describe(const Settings& s) {
  std::ostringstream out;
  out << "help " << s.helpRequested << " checkUser " << s.checkUser << " debug " << s.debugMode
      << " banner " << s.bannerOn << " log " << s.logOn << " \"" << s.logFileName << "\" every "
      << s.logSeconds << " mono " << s.monoDisplay << " bars " << s.barsOn << " tag \""
      << s.tagFileName << "\" overwrite " << s.overwriteLog << " test " << s.testMode << " noSound "
      << s.noSound << " prot " << s.protocolFile << " time " << s.timeMode << " timeout "
      << s.timeoutMs << " vip " << s.vipHelp << " english " << s.english << " com " << s.comPort
      << " km " << s.kmConstant;
  return out.str();
}

}  // namespace

// Readable failures for whole-record comparisons.
void PrintTo(const Settings& s, std::ostream* os) { *os << Describe(s); }

namespace {

// Starts from the defaults and applies the words in order to one record, so a case with two words
// shows what the second does to the first.
Settings Applied(const std::vector<std::string>& words) {
  Settings s;
  for (const std::string& w : words) ApplyOption(s, w);
  return s;
}

struct OptionCase {
  std::vector<std::string> words;
  std::function<void(Settings&)> expect;  // changes from the defaults
};

// Values out of range leave the setting as it was: COM takes 1 or 2, and KM takes 601 to 32766.
// LOGSEC:-3 keeps an earlier 5, but LOGSEC:0 puts the seconds back to their default. TIMEOUT is
// given in seconds and kept in milliseconds, so 40 becomes 40000.
const std::vector<OptionCase>& OptionCases() {
  // clang-format off
  static const std::vector<OptionCase> cases = {
      {{}, [](Settings&) {}},
      {{"?"}, [](Settings& s) { s.helpRequested = true; }},
      {{"/?"}, [](Settings& s) { s.helpRequested = true; }},
      {{"HELP"}, [](Settings& s) { s.helpRequested = true; }},
      {{"CHECKUSER"}, [](Settings& s) { s.checkUser = true; }},
      {{"DEBUG"}, [](Settings& s) { s.debugMode = true; }},
      {{"BANNER"}, [](Settings& s) { s.bannerOn = true; }},
      {{"LOG"}, [](Settings& s) { s.logOn = true; }},
      {{"LOG:DATA"}, [](Settings& s) { s.logOn = true; s.logFileName = "DATA.CSV"; }},
      {{"LOG:DATA.TXT"}, [](Settings& s) { s.logOn = true; s.logFileName = "DATA.TXT"; }},
      {{"LOG=DATA"}, [](Settings& s) { s.logOn = true; s.logFileName = "DATA.CSV"; }},
      {{"/LOGFILE:A:\\RUN\\DAY"},
       [](Settings& s) { s.logOn = true; s.logFileName = "A:\\RUN\\DAY.CSV"; }},
      {{"LOGFILE"}, [](Settings& s) { s.logOn = true; }},
      {{"LOG:X", "LOG"}, [](Settings& s) { s.logOn = true; s.logFileName = "X.CSV"; }},
      {{"LOGSEC:5"}, [](Settings& s) { s.logOn = true; s.logSeconds = 5; }},
      {{"LOGSEC=30"}, [](Settings& s) { s.logOn = true; s.logSeconds = 30; }},
      {{"LOGSEC:5", "LOGSEC:-3"}, [](Settings& s) { s.logOn = true; s.logSeconds = 5; }},
      {{"LOGSEC:5", "LOGSEC:0"}, [](Settings& s) { s.logOn = true; }},  // 0: asked again
      {{"MONO"}, [](Settings& s) { s.monoDisplay = true; }},
      {{"NOBAR"}, [](Settings& s) { s.barsOn = false; }},
      {{"OVERWRITE"}, [](Settings& s) { s.overwriteLog = true; }},
      {{"VKRTEST"}, [](Settings& s) { s.testMode = true; }},
      {{"NOSOUND"}, [](Settings& s) { s.noSound = true; }},
      {{"PROTFILE"}, [](Settings& s) { s.protocolFile = true; s.debugMode = true; }},
      {{"TIME"}, [](Settings& s) { s.timeMode = true; s.debugMode = true; }},
      {{"TIMEOUT:40"}, [](Settings& s) { s.timeoutMs = 40000; }},
      {{"TIMEOUT:0"}, [](Settings& s) { s.timeoutMs = 0; }},
      {{"TIMEOUT:32767"}, [](Settings& s) { s.timeoutMs = 32767000; }},
      {{"VIP"}, [](Settings& s) { s.vipHelp = true; }},
      {{"E"}, [](Settings& s) { s.english = true; }},
      {{"E", "D"}, [](Settings&) {}},
      {{"COM:2"}, [](Settings& s) { s.comPort = 2; }},
      {{"COM=2", "COM:1"}, [](Settings&) {}},
      {{"COM:3"}, [](Settings&) {}},
      {{"2"}, [](Settings& s) { s.comPort = 2; }},
      {{"/2"}, [](Settings& s) { s.comPort = 2; }},
      {{"3"}, [](Settings&) {}},
      {{"KM:600"}, [](Settings&) {}},
      {{"KM:601"}, [](Settings& s) { s.kmConstant = 601; }},
      {{"KM:32766"}, [](Settings& s) { s.kmConstant = 32766; }},
      {{"KM:32767"}, [](Settings&) {}},
      {{"KM:500"}, [](Settings&) {}},
      // words that match no option, or match only with a longer name
      {{"XYZ", "DEBUGX", "TIMEX", "LOGSECS", " COM:2", " BANNER", ""}, [](Settings&) {}},
  };
  // clang-format on
  return cases;
}

// The brackets make empty words and leading blanks visible in a failure message.
std::string Joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += "[" + w + "]";
  return out;
}

TEST(ApplyOption, OptionTable) {
  for (const OptionCase& c : OptionCases()) {
    Settings expected;
    c.expect(expected);
    EXPECT_EQ(Applied(c.words), expected) << Joined(c.words);
  }
}

// The option table compares against a default record on both sides, so a changed default would
// pass there unnoticed. The absolute values are pinned here.
TEST(ApplyOption, Defaults) {
  const Settings s;
  EXPECT_EQ(s.logFileName, "logfile.CSV");
  EXPECT_EQ(s.timeoutMs, 10000);
  EXPECT_EQ(s.comPort, 1);
  EXPECT_EQ(s.kmConstant, 6000);
  EXPECT_TRUE(s.barsOn);
  EXPECT_FALSE(s.english);
  EXPECT_EQ(s.tagFileName, "");
  EXPECT_EQ(std::string(kVersionText), "2.44E, Tarvo Elektronik");
}

TEST(ShareSettingsWithToolkit, LanguageMonoAndHelpDocument) {
  struct Case {
    // The mono option can switch mono colours on but not off: with hostMono true and mono false
    // the result stays true.
    bool english, mono, hostMono, expectMono;
  };
  const Case cases[] = {
      {false, false, false, false}, {true, true, false, true}, {true, false, true, true}};
  for (const Case& c : cases) {
    // The markup state is global, so each case starts from a reset one and the test leaves a reset
    // one behind.
    tk::ResetMarkup();
    tk::TheMarkup().MonoColours = c.hostMono;
    Settings s;
    s.english = c.english;
    s.monoDisplay = c.mono;
    ShareSettingsWithToolkit(s);
    EXPECT_EQ(tk::TheMarkup().EnglishTexts, c.english);
    EXPECT_EQ(tk::TheMarkup().MonoColours, c.expectMono);
    EXPECT_EQ(tk::TheMarkup().HelpText, HelpDocument(c.english));
    // Equal addresses, not just equal text: the toolkit must refer to the help document itself and
    // not to a copy.
    EXPECT_EQ(tk::TheMarkup().HelpText.data(), HelpDocument(c.english).data());
  }
  tk::ResetMarkup();
}

// Gives each test its own folder and a fresh drive mapping. The program path is only a name to
// derive the option file from; the program itself need not exist.
class OptionFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without this variable C: stands for the root folder, so the temporary folder has a DOS path.
    // The variable must be gone before the mapping is reset.
    unsetenv("DOSDRIVE_C");
    host::ResetDosFiles();
    // mkdtemp writes the final name into this array, so it has to be writable and not a string
    // literal.
    char pattern[] = "/tmp/cm_settingsXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    program_ = dir_ + "/monitor";
  }
  void TearDown() override {
    unsetenv("DOSDRIVE_C");
    host::ResetDosFiles();
    fs::remove_all(dir_);
  }
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before a test reads it.
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
  }
  std::string dir_, program_;
};

TEST_F(OptionFileTest, ReadAndUpperCased) {
  // The words are in lower case with CR LF line ends, and both must be dealt with by the reader.
  // The line with the leading blank matches no option, which is why bannerOn is absent from the
  // expected record.
  Write("MONITOR.INI", "com:2\r\n banner\r\nlog:data\r\nlogsec:7\r\ne\r\n");
  Settings s;
  ReadProgramOptionFile(s, program_);
  Settings expected;
  expected.comPort = 2;
  expected.logOn = true;
  expected.logFileName = "DATA.CSV";
  expected.logSeconds = 7;
  expected.english = true;
  EXPECT_EQ(s, expected);
}

// The file is looked for under a few exact names, with no folder listed: the installed
// program sits in /usr/bin. C: maps "/" here, so each program also lies inside a drive,
// where a long name like the package's must not turn into its DOS alias.
TEST_F(OptionFileTest, FoundByTheProgramsNameWithoutListingTheFolder) {
  const std::pair<std::string, std::string> cases[] = {
      {"monitor", "monitor.ini"},
      {"monitor", "MONITOR.INI"},
      {"monitor", "monitor.INI"},
      {"charger-monitor", "charger-monitor.ini"},
      {"charger-monitor", "CHARGER-MONITOR.INI"},
      {"Charger-Monitor.bin", "charger-monitor.ini"},
  };
  // If the folder had no DOS path, the count of zero folder reads below would prove nothing.
  ASSERT_FALSE(host::HostToDosPath(dir_).empty());
  for (const auto& [program, file] : cases) {
    Write(program, "");
    Write(file, "vkrtest\n");
    // A listing kept from an earlier round could answer a lookup without a new read, so the cache
    // is dropped before each one.
    host::ResetDosNameCache();
    Settings s;
    ReadProgramOptionFile(s, dir_ + "/" + program);
    EXPECT_TRUE(s.testMode) << program << " " << file;
    EXPECT_EQ(host::TheDosNames().reads, 0u) << program << " " << file;
    // Both files go before the next round, which may use the same program name with another
    // spelling of the file and must not find this one.
    fs::remove(dir_ + "/" + file);
    fs::remove(dir_ + "/" + program);
  }
}

TEST_F(OptionFileTest, CommandLineWinsOverFile) {
  Write("MONITOR.INI", "E\nCOM:2\n");
  Settings s;
  ReadProgramOptionFile(s, program_);
  // The count of 4 includes the program name, which is not an option. The word d undoes the E of
  // the file and /1 undoes its COM:2. The umlaut goes from UTF-8 to CP437 0x84 and is then
  // upper-cased to 0x8E.
  const char* argv[] = {"monitor", "d", "/1", "log:d\xC3\xA4ten"};  // UTF-8 ä
  ApplyCommandLine(s, 4, argv);
  EXPECT_FALSE(s.english);
  EXPECT_EQ(s.comPort, 1);
  EXPECT_EQ(s.logFileName, "D\x8ETEN.CSV");  // CP437 Ä
}

TEST_F(OptionFileTest, MissingFileChangesNothing) {
  Write("OTHER.INI", "E\n");
  Settings s;
  ReadProgramOptionFile(s, program_);
  // A path that ends in a slash has no program name to build a file name from, and that too must
  // leave the record alone.
  ReadProgramOptionFile(s, dir_ + "/");
  EXPECT_EQ(s, Settings{});
}

// With C: moved to a subfolder the program has no DOS path, so the option file has to be found by
// its host path.
TEST_F(OptionFileTest, ProgramOutsideEveryDriveStillFindsItsFile) {
  const std::string drive = dir_ + "/drive";
  fs::create_directory(drive);
  setenv("DOSDRIVE_C", drive.c_str(), 1);
  // The mapping has to be reset after the variable is set, or C: would still stand for the root
  // and the next assertion would fail.
  host::ResetDosFiles();
  ASSERT_EQ(host::HostToDosPath(program_), "");
  // The second line has no line end and starts with a blank, so kmConstant must stay at its
  // default.
  Write("monitor.ini", "vkrtest\r\n km:601");
  Settings s;
  ReadProgramOptionFile(s, program_);
  Settings expected;
  expected.testMode = true;
  EXPECT_EQ(s, expected);
}

TEST_F(OptionFileTest, TagFileMustExist) {
  // The file has a lower-case name while the option gives upper case, so the check for existence
  // must follow DOS rules and ignore case.
  Write("marks.tag", "U_BATT\r\n");
  const std::string dosDir = host::HostToDosPath(dir_);
  ASSERT_FALSE(dosDir.empty());
  const std::pair<std::string, std::string> cases[] = {
      {"TAGFILE:" + dosDir + "\\MARKS", dosDir + "\\MARKS.TAG"},
      {"TAGFILE:" + dosDir + "\\MARKS.TAG", dosDir + "\\MARKS.TAG"},
      {"TAGFILE:" + dosDir + "\\NONE", ""},
      {"TAGFILE", ""},
  };
  for (const auto& [word, tagFile] : cases) {
    Settings s;
    // An old name tells a cleared field from an untouched one: a missing file, or TAGFILE without
    // a value, must empty it.
    s.tagFileName = "OLD.TAG";
    ApplyOption(s, word);
    EXPECT_EQ(s.tagFileName, tagFile) << word;
  }
}

TEST_F(OptionFileTest, TagFileKeepsTheGivenNameWhenMissing) {
  const std::string dosDir = host::HostToDosPath(dir_);
  ASSERT_FALSE(dosDir.empty());
  Settings s;
  ApplyOption(s, "TAGFILE:" + dosDir + "\\NONE");
  EXPECT_EQ(s.tagFileName, "");
  // The full name, with the default extension added, is kept apart from tagFileName, so it is
  // still known which file was asked for.
  EXPECT_EQ(s.tagFileGiven, dosDir + "\\NONE.TAG");
}

// Beside the program (the DOS rule), then the user's file, then the machine's: the first
// that exists is the only one read, so a user's file is not shadowed by the package's.
TEST_F(OptionFileTest, FirstOfThePlacesThatExistsIsRead) {
  fs::create_directories(dir_ + "/bin");
  const std::string program = dir_ + "/bin/charger-monitor";
  const std::string beside = dir_ + "/bin/charger-monitor.ini";
  const std::string user = dir_ + "/user.ini";
  const std::string system = dir_ + "/system.ini";
  struct Case {
    bool beside, user, system;
    // The path expected from FindOptionFile, empty when none of the three files exists.
    std::string read;
  };
  const Case cases[] = {
      {true, true, true, beside},  {false, true, true, user}, {false, false, true, system},
      {true, false, true, beside}, {false, false, false, ""},
  };
  for (const Case& c : cases) {
    for (const auto& [wanted, path] :
         {std::pair{c.beside, beside}, {c.user, user}, {c.system, system}}) {
      // Removing a file that is not there is no error, so every case can start by clearing what
      // the previous one left.
      fs::remove(path);
      if (wanted) std::ofstream(path) << "e\n";
    }
    EXPECT_EQ(FindOptionFile(program, user, system), c.read) << c.beside << c.user << c.system;
  }
  // A folder under the file's name is no option file.
  std::ofstream(system) << "e\n";
  // The last case left none of the files behind, so this name is free for a folder.
  fs::create_directory(user);
  EXPECT_EQ(FindOptionFile(program, user, system), system);
  fs::remove(user);
  Settings s;
  ReadOptionFile(s, FindOptionFile(program, user, system));
  EXPECT_TRUE(s.english);
}

// XDG_CONFIG_HOME counts only when it holds an absolute path; unset, empty and relative values
// fall back to .config under HOME. With neither variable there is no user file and the result is
// empty.
TEST(UserOptionFile, InXdgConfigHomeElseInHomesConfig) {
  const char* savedHome = std::getenv("HOME");
  // A copy, since the setenv calls below may invalidate the pointer from getenv.
  const std::string home = savedHome ? savedHome : "";
  struct Case {
    const char* xdg;
    const char* home;
    std::string file;
  };
  const Case cases[] = {
      {"/x/conf", "/home/u", "/x/conf/charger-monitor/monitor.ini"},
      {nullptr, "/home/u", "/home/u/.config/charger-monitor/monitor.ini"},
      {"", "/home/u", "/home/u/.config/charger-monitor/monitor.ini"},
      {"relative/conf", "/home/u", "/home/u/.config/charger-monitor/monitor.ini"},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    if (c.xdg)
      setenv("XDG_CONFIG_HOME", c.xdg, 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    if (c.home)
      setenv("HOME", c.home, 1);
    else
      unsetenv("HOME");
    EXPECT_EQ(UserOptionFile(), c.file) << (c.xdg ? c.xdg : "(unset)");
  }
  unsetenv("XDG_CONFIG_HOME");
  if (savedHome)
    setenv("HOME", home.c_str(), 1);
  else
    unsetenv("HOME");
}

// The package installs this file as the machine's option file: as shipped it changes nothing.
TEST(ShippedOptionFile, ChangesNoSetting) {
  Settings s;
  const std::string shipped = std::string(std::getenv("CM_SOURCE_DIR")) + "/contrib/monitor.ini";
  // A missing option file changes nothing either, so without this assertion the test would pass on
  // a wrong path.
  ASSERT_TRUE(std::ifstream(shipped).good()) << shipped;
  ReadOptionFile(s, shipped);
  EXPECT_EQ(s, Settings{});
}

TEST(OptionWordsHelp, OneLinePerMeaningWithTheWordsOfTheTable) {
  for (bool english : {true, false}) {
    const std::vector<OptionWordHelp> lines = OptionWordsHelp(english);
    // Rows without a meaning in this language add no help line of their own, so the rows that do
    // have one give the expected number of lines.
    size_t meanings = 0;
    for (const OptionWord& w : OptionWords())
      meanings += (english ? w.english : w.german) != nullptr;
    EXPECT_EQ(lines.size(), meanings);
    for (const OptionWordHelp& line : lines) EXPECT_FALSE(line.meaning.empty()) << line.words;
    EXPECT_EQ(lines.front().words, "?, /?, HELP");
    EXPECT_EQ(lines.back().words, "x");
    // Every named word of the table is in the help, with its value as the help writes it.
    std::vector<std::string> shownWords;
    for (const OptionWordHelp& line : lines) {
      // Splits at comma and blank. For "?, /?, HELP" the parts start at 0, 3 and 7; the last
      // search finds nothing and takes the length 11 as its end, so at becomes 13 and the loop
      // stops.
      for (size_t at = 0; at <= line.words.size();) {
        const size_t comma = std::min(line.words.find(", ", at), line.words.size());
        shownWords.push_back(line.words.substr(at, comma - at));
        at = comma + 2;
      }
    }
    for (const OptionWord& w : OptionWords()) {
      // The row for the bare port number has no name that could be looked up.
      if (w.name.empty()) continue;
      const std::string shown = std::string(w.name) + std::string(w.value);
      EXPECT_NE(std::find(shownWords.begin(), shownWords.end(), shown), shownWords.end()) << shown;
    }
  }
  const std::vector<OptionWordHelp> english = OptionWordsHelp(true);
  const auto log = std::find_if(english.begin(), english.end(), [](const OptionWordHelp& l) {
    // The bracket keeps LOGSEC from matching.
    return l.words.starts_with("LOG[");
  });
  ASSERT_NE(log, english.end());
  EXPECT_EQ(log->words, "LOG[:name], LOGFILE[:name]");
}

// The table decides in its order: a word is taken by the first row that matches.
TEST(OptionWords, FirstMatchingRowWins) {
  std::vector<std::string> names;
  for (const OptionWord& w : OptionWords()) names.emplace_back(w.name);
  EXPECT_EQ(names.back(), "");  // the bare port number comes last, as it matches every word
  // Gives the row of a name, or the number of rows if the name is not in the table.
  auto at = [&](const std::string& n) {
    return std::find(names.begin(), names.end(), n) - names.begin();
  };
  EXPECT_LT(at("LOG"), at("LOGSEC"));  // LOGSEC:5 is no LOG value, MatchOption needs ":" or "="
  EXPECT_LT(at("TIME"), at("TIMEOUT"));
  // LOG and TIME come first in the table, yet they must pass over these longer words and leave
  // them to their own rows.
  EXPECT_EQ(Applied({"LOGSEC:5"}).logFileName, kDefaultLogFile);
  EXPECT_EQ(Applied({"TIMEOUT:3"}).timeMode, false);
}

}  // namespace
}  // namespace mon
