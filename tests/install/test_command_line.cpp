/*
 * Checks the text-handling parts of the installer that need no disk: sorting the words of the
 * command line, finding the distribution directory, stepping through separated lists and building
 * the help texts. Words starting with "--" are split off first by SplitLinuxWords; what remains is
 * the kind of input ParseCommandLine turns into RunOptions, whose sourceArg in turn is what
 * DistributionDir takes. The list functions share a cursor convention: it counts from 1, is moved
 * by each call and ends up past the last character.
 */
#include <gtest/gtest.h>

#include <vector>

#include "install/command_line.h"
#include "install/install_help.h"
#include "install/list_items.h"
#include "install/usage_text.h"

namespace {

using inst::RunOptions;

// One command line and the options expected from it. The rows are filled by position, so the order
// of the fields must match the tables.
struct WordCase {
  std::vector<std::string> words;
  bool english, replace, update, deinstall, help;
  int comPort;
  std::string sourceArg;
};

// Words are matched without regard to case and applied from left to right, so a later one
// overrides: "E", "D" ends in German and "4", "2" on port 2. UPDATE sets replace as well. A word
// that fits nothing becomes sourceArg: "5" is not accepted as a port, and "EN" is not a language
// although "E:X" is.
TEST(InstallCommandLine, WordsSetTheRunOptions) {
  const WordCase cases[] = {
      {{}, false, false, false, false, false, 1, ""},
      {{"UPDATE"}, false, true, true, false, false, 1, ""},
      {{"replace"}, false, true, false, false, false, 1, ""},
      {{"DEINSTALL"}, false, false, false, true, false, 1, ""},
      {{"uninstall"}, false, false, false, true, false, 1, ""},
      {{"/?"}, false, false, false, false, true, 1, ""},
      {{"?"}, false, false, false, false, true, 1, ""},
      {{"help"}, false, false, false, false, true, 1, ""},
      {{"e"}, true, false, false, false, false, 1, ""},
      {{"E:X"}, true, false, false, false, false, 1, ""},
      {{"E", "D"}, false, false, false, false, false, 1, ""},
      {{"/E"}, true, false, false, false, false, 1, ""},
      {{"3"}, false, false, false, false, false, 3, ""},
      {{"4", "2"}, false, false, false, false, false, 2, ""},
      {{"5"}, false, false, false, false, false, 1, "5"},
      {{"EN"}, false, false, false, false, false, 1, "EN"},
      // The last other word wins, as it was written.
      {{"a:\\setup\\", "c:\\x\\"}, false, false, false, false, false, 1, "c:\\x\\"},
      {{"E", "HELP", "UPDATES"}, true, false, false, false, true, 1, "UPDATES"},
  };
  for (const WordCase& c : cases) {
    // Fresh for each row, since the parser writes into the record it is given and flags from an
    // earlier row would stay set.
    RunOptions options;
    inst::ParseCommandLine(options, c.words);
    std::string what = c.words.empty() ? "(none)" : c.words.front();
    EXPECT_EQ(options.english, c.english) << what;
    EXPECT_EQ(options.replace, c.replace) << what;
    EXPECT_EQ(options.update, c.update) << what;
    EXPECT_EQ(options.deinstall, c.deinstall) << what;
    EXPECT_EQ(options.help, c.help) << what;
    EXPECT_EQ(options.comPort, c.comPort) << what;
    EXPECT_EQ(options.sourceArg, c.sourceArg) << what;
  }
}

// What follows the last backslash or colon is taken as a file name and cut off, then the closing
// backslash goes too, except when it is the whole path. An argument without any directory part,
// such as "SETUP", falls back to the directory of the program: C:\TOOLS\INSTALL gives C:\TOOLS.
TEST(InstallCommandLine, DistributionDirectoryFromTheArgument) {
  const struct {
    std::string sourceArg, programPath, dir;
  } cases[] = {
      {"A:\\SETUP\\", "C:\\TOOLS\\INSTALL", "A:\\SETUP"},
      {"A:\\SETUP", "C:\\TOOLS\\INSTALL", "A:"},  // SETUP counts as a file name
      {"B:", "C:\\TOOLS\\INSTALL", "B:"},
      {"SETUP", "C:\\TOOLS\\INSTALL", "C:\\TOOLS"},
      {"", "A:\\INSTALL", "A:"},
      {"SUB\\", "A:\\INSTALL", "SUB"},
      {"\\", "A:\\INSTALL", "\\"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(inst::DistributionDir(c.sourceArg, c.programPath), c.dir) << c.sourceArg;
}

// Empty items between separators are skipped, but a separator at the very end still yields one
// empty item. In "A;B,C" the comma is looked for first, so the items are "A;B" and "C"; in "A,B;C"
// no comma is left after A, and the ";" divides the rest.
TEST(InstallListItems, ItemsInOrderThenEmpty) {
  const struct {
    std::string list;
    std::vector<std::string> items;  // what successive calls return until the end
  } cases[] = {
      {"A.EXE;B.EXE", {"A.EXE", "B.EXE"}},
      {"A;;B", {"A", "B"}},
      {"A;B,C", {"A;B", "C"}},  // a "," ends the item before an earlier ";"
      {"A,B;C", {"A", "B", "C"}},
      {";,A", {"A"}},
      {"A;", {"A", ""}},
      {"ONE", {"ONE"}},
      {"1", {"1"}},  // the cursor on the last character still reads it
      {"", {""}},
  };
  for (const auto& c : cases) {
    int cursor = 1;
    for (const std::string& expected : c.items)
      EXPECT_EQ(inst::NextListItem(c.list, cursor), expected) << c.list;
    // A cursor past the end is the sign that the list is used up. Calling again is allowed and
    // returns an empty string instead of repeating an item.
    EXPECT_GT(cursor, static_cast<int>(c.list.size())) << c.list;
    EXPECT_EQ(inst::NextListItem(c.list, cursor), "") << c.list;
  }
}

TEST(InstallListItems, CursorInsideAnItemOrOutOfRange) {
  int cursor = 3;  // on the start of BB
  EXPECT_EQ(inst::NextListItem("A;BB;C", cursor), "BB");
  EXPECT_EQ(inst::NextListItem("A;BB;C", cursor), "C");
  // In "A;BB;C" the second B is character 4; the function goes back to the start of the item at 3
  // and does not return just "B".
  cursor = 4;  // inside BB: the whole item
  EXPECT_EQ(inst::NextListItem("A;BB;C", cursor), "BB");
  // Positions start at 1, so 0 is out of range: nothing is returned and the cursor is set one past
  // the end, here 3 + 1 = 4.
  cursor = 0;
  EXPECT_EQ(inst::NextListItem("A;B", cursor), "");
  EXPECT_EQ(cursor, 4);
}

TEST(InstallListItems, DirItemsUpperCaseWithBackslash) {
  // The entries differ in what they need: the first lacks the closing backslash, the second has it
  // and must not get another, then comes an empty one to skip. In the last, \x84 is a small a
  // umlaut in the DOS code page, whose capital is \x8E.
  const std::string path = "c:\\dos;C:\\BIN\\;;d:\\t\x84";
  int cursor = 1;
  EXPECT_EQ(inst::NextDirItem(path, cursor), "C:\\DOS\\");
  EXPECT_EQ(inst::NextDirItem(path, cursor), "C:\\BIN\\");
  EXPECT_EQ(inst::NextDirItem(path, cursor), "D:\\T\x8E\\");
  EXPECT_EQ(inst::NextDirItem(path, cursor), "");
}

TEST(InstallUsage, LanguageAndTitle) {
  const auto german = inst::UsageLines(false, "MONITOR");
  // Must be a fatal check, because the lines below index into the vector. German has 11 lines and
  // English 8, as only the German text lists REPLACE and UPDATE.
  ASSERT_EQ(german.size(), 11u);
  EXPECT_EQ(german[1], "INSTALL [Directory] [D|E] [REPLACE] [UPDATE]");
  EXPECT_EQ(german[3], "Installiert MONITOR");
  EXPECT_EQ(german[5], "  [Directory] = Directory zum Installieren von MONITOR.");
  EXPECT_EQ(german[9], "  [UPDATE]    = wie REPLACE, ersetzt aber nur \x84ltere Versionen.");
  const auto english = inst::UsageLines(true, "Monitor");
  ASSERT_EQ(english.size(), 8u);
  EXPECT_EQ(english[1], "INSTALL [Directory] [D|E]");
  EXPECT_EQ(english[5], "  [Directory] = Directory for the installation of Monitor.");
  EXPECT_EQ(english.back(), "");
}

// An unknown "--" word is reported in unknown and never reaches arguments, where "--x=C:\" could
// pass for a directory. "/?" is not such a word and stays for the ordinary parser. A value given
// to --version sets the error text and leaves the version flag off.
TEST(InstallLinuxWords, AreTakenOutBeforeAnyWordCanNameTheDistribution) {
  const struct {
    std::vector<const char*> argv;
    bool help, version;
    std::vector<std::string> unknown, arguments;
    std::string error;
  } cases[] = {
      {{"install", "--help", "C:\\DIST"}, true, false, {}, {"C:\\DIST"}, ""},
      {{"install", "--verbose", "E", "--x=C:\\"},
       false,
       false,
       {"--verbose", "--x=C:\\"},
       {"E"},
       ""},
      {{"install", "/?", "--version"}, false, true, {}, {"/?"}, ""},
      {{"install", "--version=1"}, false, false, {}, {}, "--version takes no value"},
      {{"install"}, false, false, {}, {}, ""},
  };
  for (const auto& c : cases) {
    // The vector has no closing null pointer as the argv of main has, so the count is what marks
    // its end.
    const inst::LinuxWords words =
        inst::SplitLinuxWords(static_cast<int>(c.argv.size()), c.argv.data());
    SCOPED_TRACE(c.argv.size() > 1 ? c.argv[1] : "");
    EXPECT_EQ(words.help, c.help);
    EXPECT_EQ(words.version, c.version);
    EXPECT_EQ(words.unknown, c.unknown);
    EXPECT_EQ(words.arguments, c.arguments);
    EXPECT_EQ(words.error, c.error);
  }
}

TEST(InstallHelpText, TheUsageLineNamesTheProgramAsItWasStarted) {
  const char* argv[] = {"/usr/bin/charger-install"};
  const std::string program = inst::SplitLinuxWords(1, argv).program;
  EXPECT_EQ(program, "charger-install");
  // Here true selects German, the reverse of UsageLines, where true means English. Searching
  // backwards from position 0 can match only at the start, so 0 means the text begins with this
  // line.
  EXPECT_EQ(inst::InstallHelpText(false, program).rfind("Usage: charger-install [Directory] ", 0),
            0u);
  EXPECT_EQ(inst::InstallHelpText(true, program).rfind("Aufruf: charger-install [Directory] ", 0),
            0u);
}

}  // namespace
