// The one parser of the programs' Linux words: cases in, the options and the other words or
// the error out, under each of the rules the programs use.
#include "platform/linux_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

// Receives the parsed values. The defaults matter: options that were not given must leave them
// untouched.
struct Given {
  bool flag = false;
  std::string name;
  std::string out;
  int count = 0;
};

// The empty value is tested on its own because find_first_not_of finds nothing wrong in it, and
// std::stoi would then throw. On failure the count stays as it was and the error text goes to the
// caller.
bool SetCount(Given& g, const std::string& value, std::string& error) {
  if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) {
    error = "--count needs a number";
    return false;
  }
  g.count = std::stoi(value);
  return true;
}

// An entry holds the word, its value as shown in the help, the English and German texts and the
// setter. An empty value text makes the word a switch that refuses a value. An empty English text
// keeps it out of the help, as with -o, and a null German text falls back to English.
constexpr LinuxWord<Given> kWords[] = {
    {"--flag", "", "a switch", "ein Schalter", SetFlag<Given, &Given::flag>},
    {"--name", " NAME", "a name,\nover two lines", nullptr, SetText<Given, &Given::name>},
    {"--count", " N", "a number", nullptr, SetCount},
    {"-o", " FILE", "", nullptr, SetText<Given, &Given::out>},
};

// The first member says how a word must begin to count as an option. Under "--" a word such as -o
// is passed on as an ordinary word even though the table has it.
constexpr WordRules kRefuse = {"-", OtherOptions::Refuse};
constexpr WordRules kKeep = {"--", OtherOptions::Keep};
constexpr WordRules kDrop = {"--", OtherOptions::Drop};

struct Case {
  const char* what;
  std::vector<std::string> args;
  WordRules rules;
  Given given;
  std::vector<std::string> rest;
  // Options not in the table: with Keep they are listed here and stay in rest, with Drop they are
  // only listed here, and with Refuse the first one becomes the error instead.
  std::vector<std::string> unknown;
  std::string error;
};

// Options are applied as they are read, so a later error does not undo them: in "no value left"
// the flag is already set. A value is split off at the first "=", so --name=a=b gives a=b. The
// word "--" itself is removed, and what follows goes to rest unexamined.
TEST(ParseLinuxWords, CasesInResultOrErrorOut) {
  // clang-format off
  const Case cases[] = {
      {"value as the next word", {"--name", "ann", "x"}, kRefuse, {false, "ann", "", 0}, {"x"}, {}, ""},
      {"value after =", {"--name=ann", "x"}, kRefuse, {false, "ann", "", 0}, {"x"}, {}, ""},
      {"an empty value after =", {"--name=", "--flag"}, kRefuse, {true, "", "", 0}, {}, {}, ""},
      {"the next word is the value even with a dash", {"--name", "--flag"}, kRefuse,
       {false, "--flag", "", 0}, {}, {}, ""},
      {"a value with = in it", {"--name=a=b"}, kRefuse, {false, "a=b", "", 0}, {}, {}, ""},
      {"no value left", {"--flag", "--name"}, kRefuse, {true, "", "", 0}, {}, {}, "--name needs a value"},
      {"a switch takes no value", {"--flag=1"}, kRefuse, {}, {}, {}, "--flag takes no value"},
      {"a bad value says why", {"--count", "x2"}, kRefuse, {}, {}, {}, "--count needs a number"},
      {"a good value", {"--count=12"}, kRefuse, {false, "", "", 12}, {}, {}, ""},
      {"a short word keeps its =", {"-o=x"}, kRefuse, {}, {}, {}, "unknown option -o=x"},
      {"a short word with its value", {"-o", "x.svg", "in.csv"}, kRefuse, {false, "", "x.svg", 0},
       {"in.csv"}, {}, ""},
      {"a lone dash is a word", {"-", "--flag"}, kRefuse, {true, "", "", 0}, {"-"}, {}, ""},
      {"-- ends the options", {"--flag", "--", "--name", "-o"}, kRefuse, {true, "", "", 0},
       {"--name", "-o"}, {}, ""},
      {"refused: the first bad word ends it", {"--nope", "--name"}, kRefuse, {}, {}, {},
       "unknown option --nope"},
      {"refused: a single dash word", {"-v"}, kRefuse, {}, {}, {}, "unknown option -v"},
      {"kept in place and told", {"E", "--nope=1", "2", "--flag"}, kKeep, {true, "", "", 0},
       {"E", "--nope=1", "2"}, {"--nope=1"}, ""},
      {"dropped and told", {"--nope", "C:\\DIST"}, kDrop, {}, {"C:\\DIST"}, {"--nope"}, ""},
      {"a single dash is no option under --", {"-h", "/?"}, kKeep, {}, {"-h", "/?"}, {}, ""},
      {"-o is no option under --", {"-o", "x"}, kKeep, {}, {"-o", "x"}, {}, ""},
      {"nothing at all", {}, kRefuse, {}, {}, {}, ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new target for each case, so that values from one do not show up in the next.
    Given given;
    const OtherWords other = ParseLinuxWords(kWords, c.args, c.rules, given);
    EXPECT_EQ(other.error, c.error);
    EXPECT_EQ(other.rest, c.rest);
    EXPECT_EQ(other.unknown, c.unknown);
    EXPECT_EQ(given.flag, c.given.flag);
    EXPECT_EQ(given.name, c.given.name);
    EXPECT_EQ(given.out, c.given.out);
    EXPECT_EQ(given.count, c.given.count);
  }
}

// The width of 10 is chosen so that "--count N", with 9 characters, still has its text beside it,
// while "--name NAME", with 11, pushes its text to the next line. Continued lines are indented by
// 2 + 10 spaces.
TEST(LinuxWordsHelp, OneEntryPerShownWordInItsLanguage) {
  EXPECT_EQ(LinuxWordsHelp(kWords, false, 10),
            "  --flag    a switch\n"
            "  --name NAME\n"
            "            a name,\n"
            "            over two lines\n"
            "  --count N a number\n");
  // Without a German text the English one stands.
  EXPECT_EQ(LinuxWordsHelp(kWords, true, 12).substr(0, 40),
            "  --flag      ein Schalter\n"
            "  --name NAME");
}

// "Größe" has 5 characters but 7 bytes in UTF-8, so it needs 3 spaces to fill 8 columns; counting
// bytes would give 1. A word that fills the column exactly leaves no gap, so its text moves to the
// next line.
TEST(HelpColumn, PadsByCharactersNotBytes) {
  EXPECT_EQ(HelpColumn("Größe", "x", 8), "  Größe   x\n");
  EXPECT_EQ(HelpColumn("12345678", "x", 8), "  12345678\n          x\n");
}

// The name is what follows the last slash. If nothing is left, as with an empty path, a null
// pointer or a closing slash, the fallback is used.
TEST(StartedName, IsTheLastPartOfTheStartPath) {
  const struct {
    const char* argv0;
    const char* name;
  } cases[] = {{"/usr/bin/charger-monitor", "charger-monitor"},
               {"./monitor", "monitor"},
               {"monitor", "monitor"},
               {"", "fallback"},
               {nullptr, "fallback"},
               {"dir/", "fallback"}};
  for (const auto& c : cases)
    EXPECT_EQ(StartedName(c.argv0, "fallback"), c.name) << (c.argv0 ? c.argv0 : "null");
}

}  // namespace
}  // namespace host
