/*
 * Pins down the helpers for strings, number pictures, options and paths with tables of input and
 * exact result. The option functions share state: MatchOption stores what it found, and
 * OptionText, OptionReal and OptionInt read it afterwards, so their fixture resets it before a
 * test. The path test first builds a small directory tree and then asks about it in DOS notation.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/test_dos_fixture.h"
#include "toolkit/string_helpers.h"

namespace {

// Works on single bytes of the DOS character set. Besides a to z only three bytes change, \x84,
// \x94 and \x81; other accented letters pass through unchanged.
TEST(UpperStr, LettersAndTheThreeUmlauts) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"abcxyz", "ABCXYZ"},
      {"Log:a.csv", "LOG:A.CSV"},
      {"gr\x94\xE1"
       "e",
       "GR\x99\xE1"
       "E"},  // größe -> GRÖßE: ß stays
      {"\x84\x94\x81", "\x8E\x99\x9A"},
      {"\x82\x87\x85\x8E", "\x82\x87\x85\x8E"},  // é ç à stay, Ä is upper already
      {"123 {}~", "123 {}~"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(tk::UpperStr(c.in), c.out) << c.in;
}

// Blanks inside the text go as well as those at the ends, but a tab is not a blank here.
TEST(StripBlanks, EveryBlankGoes) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {" 1 2 ", "12"}, {"   3.14", "3.14"}, {"a\tb", "a\tb"}, {"    ", ""}, {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(tk::StripBlanks(c.in), c.out) << c.in;
}

// A minus sign needs a place of its own. A number that does not fit, an infinity or a NaN returns
// the picture unchanged, so the caller sees the "#" characters and not a cut number.
TEST(FormatPicture, DecimalMode) {
  struct Case {
    double value;
    const char* picture;
    const char* out;
  } cases[] = {
      {3.14159, "####.##", "   3.14"},
      {3, "###", "  3"},
      {1234, "##:##", "12:34"},
      {905, "##:##", "09:05"},
      {7, "##:##", "00:07"},
      {1000, "###", "###"},
      {99.996, "##.##", "##.##"},  // rounds to 100.00, which overflows
      {5, "####.", "   5."},
      {-3.14159, "####.##", "  -3.14"},
      {-12.5, "##.#", "##.#"},  // "-12.5" needs a fifth place
      {144.8, "####.##", " 144.80"},
      {22, "##.###", "22.000"},
      {0, "#", "0"},
      {12.34, "U=###.# V", "U= 12.3 V"},   // literals stay
      {1234.5, "U=###.# V", "U=###.# V"},  // four places for three: not "U=123.. V"
      {1.5, "#.#.#", "1.5. "},             // a second point moves the cursor as well
      {2.0, "", ""},
      {12345, "#####", "12345"},
      {INFINITY, "###", "###"},
      {NAN, "##.#", "##.#"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tk::FormatPicture(c.value, c.picture), c.out) << c.value << " " << c.picture;
  }
}

// The value is rounded to an integer and its lowest bits fill the places from the right: 6 is 110
// in binary and gives "1.10" in "B.BB". Higher bits are dropped without an overflow text, so 5 in
// "Bits" leaves just its last bit. Negative values appear in two's complement, which is why -1
// fills all places with ones.
TEST(FormatPicture, BitMode) {
  struct Case {
    double value;
    const char* picture;
    const char* out;
  } cases[] = {
      {5, "BBBBBBBB", "00000101"},
      {-1, "BBBB", "1111"},
      {10, "bbBB", "1010"},
      {6, "B.BB", "1.10"},
      {5, "x=BBB!", "x=101!"},
      {5, "Bits", "1its"},  // every B is a place, wherever it stands
      {4.6, "BBB", "101"},  // rounded first
      {-2, "BBBBBBBBBBBBBBBBBBB", "1111111111111111110"},
      {5, "no places", "no places"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tk::FormatPicture(c.value, c.picture), c.out) << c.value << " " << c.picture;
  }
}

TEST(FormatPicture, OnlyNineteenCharactersCount) {
  // 20 places: the twentieth is dropped before use.
  EXPECT_EQ(tk::FormatPicture(1, "###################X"), "                  1");
  EXPECT_EQ(tk::FormatPicture(1, "BBBBBBBBBBBBBBBBBBBB"), "0000000000000000001");
  // An overflow returns the cut picture, 19 characters for the 20 given.
  EXPECT_EQ(tk::FormatPicture(1e30, "####################"), "###################");
}

class MatchOptionTest : public ::testing::Test {
 protected:
  // The results of the last match outlive a test, so they are cleared here to keep tests
  // independent of their order.
  void SetUp() override { tk::ResetOptions(); }
};

// The real value comes from the leading number, so "6000X" gives 6000, and is 0 when there is
// none. The integer rounds halves away from zero, 2.5 to 3 and -2.5 to -3, unlike the pictures.
// Its range is checked before rounding: 32767.4 gives 0 although it would round to 32767.
TEST_F(MatchOptionTest, FormsThatMatch) {
  struct Case {
    const char* name;
    const char* text;
    bool match;
    const char* optionText;
    double real;
    int16_t integer;
  } cases[] = {
      {"LOG", "LOG", true, "", 0, 0},
      {"LOG", "LOG:A.CSV", true, "A.CSV", 0, 0},
      {"LOG", "LOG=A.CSV", true, "A.CSV", 0, 0},
      {"LOG", "/LOG", true, "", 0, 0},
      {"LOG", "/LOG:A.CSV", true, "A.CSV", 0, 0},
      {"LOG", "/LOG=:X", true, ":X", 0, 0},  // only one separator is removed
      {"TIMEOUT", "TIMEOUT:30", true, "30", 30, 30},
      {"TIMEOUT", "TIMEOUT:40000", true, "40000", 40000, 0},
      {"TIMEOUT", "TIMEOUT:-32768", true, "-32768", -32768, -32768},
      {"TIMEOUT", "TIMEOUT:-32769", true, "-32769", -32769, 0},
      {"TIMEOUT", "TIMEOUT:32767.4", true, "32767.4", 32767.4, 0},
      {"KM", "KM:6000X", true, "6000X", 6000, 6000},
      {"KM", "KM:2.5", true, "2.5", 2.5, 3},
      {"KM", "KM:-2.5", true, "-2.5", -2.5, -3},
      {"KM", "KM:1E3", true, "1E3", 1000, 1000},
      {"KM", "KM:+7", true, "+7", 7, 7},
      {"KM", "KM:+-", true, "+-", 0, 0},
      {"KM", "KM:--5", true, "--5", 0, 0},
      {"KM", "KM:1E", true, "1E", 0, 0},
      {"KM", "KM:1E999", true, "1E999", 0, 0},
      {"D", "D:\\TOOLS", true, "\\TOOLS", 0, 0},
      {"", "2", true, "2", 2, 2},
      {"", "/X", true, "/X", 0, 0},
      {"", ":5", true, "5", 5, 5},
      {"E", "E:1", true, "1", 1, 1},
      {"/?", "/?", true, "", 0, 0},
  };
  for (const Case& c : cases) {
    // Stops at the first wrong match, because the results read below would then belong to an
    // earlier call.
    ASSERT_EQ(tk::MatchOption(c.name, c.text), c.match) << c.name << " " << c.text;
    EXPECT_EQ(tk::OptionText(), c.optionText) << c.text;
    EXPECT_DOUBLE_EQ(tk::OptionReal(), c.real) << c.text;
    EXPECT_EQ(tk::OptionInt(), c.integer) << c.text;
  }
}

// After the name only the end of the text, ":" or "=" may follow, so "LOGSEC:5" is no match for
// "LOG". One leading slash is accepted but not two, and case counts. A caller can therefore try
// several names in a row without losing the result of an earlier match.
TEST_F(MatchOptionTest, FailedMatchKeepsThePreviousResults) {
  ASSERT_TRUE(tk::MatchOption("TIMEOUT", "TIMEOUT:30"));
  const char* misses[][2] = {
      {"LOG", "LOGSEC:5"}, {"LOG", "LOGX"}, {"LOG", "LO"}, {"LOG", "/LOGX:1"},
      {"LOG", "log:a"},    {"LOG", "XLOG"}, {"LOG", ""},   {"LOG", "//LOG"},
  };
  for (auto& m : misses) {
    EXPECT_FALSE(tk::MatchOption(m[0], m[1])) << m[1];
    EXPECT_EQ(tk::OptionText(), "30");
    EXPECT_EQ(tk::OptionReal(), 30);
    EXPECT_EQ(tk::OptionInt(), 30);
  }
  tk::ResetOptions();
  EXPECT_EQ(tk::OptionText(), "");
  EXPECT_EQ(tk::OptionInt(), 0);
}

using PathExistsTest = dostest::DosTree;

TEST_F(PathExistsTest, FilesDirectoriesAndDrives) {
  // The table below depends on these two entries: one file in a directory, stored in mixed case
  // but asked for in upper and lower case, and one directory without files.
  Write(C("Data/log.csv"));
  Mkdir(C("Empty"));
  struct Case {
    const char* path;
    bool exists;
  } cases[] = {
      {"C:\\DATA\\LOG.CSV", true},
      {"c:\\data\\log.csv", true},
      {"C:\\DATA", true},
      {"C:\\DATA\\", true},  // a directory with a trailing backslash
      {"C:\\DATA\\*.CSV", true},
      {"C:\\DATA\\*.TXT", false},
      {"C:\\EMPTY\\*.*", true},  // its "." and ".." entries
      {"C:\\EMPTY\\*.TXT", false},
      {"D:\\*.*", false},  // an empty drive: a root has no "." entry
      {"C:\\NONE", false},
      {"C:\\NONE\\X", false},
      {"C:\\", true},
      {"C:", true},
      {"A:", true},  // never touched
      {"b:\\", true},
      {"E:", false},
      {"E:\\X", false},
      {"", false},
      {"\\", false},
  };
  for (const Case& c : cases) EXPECT_EQ(tk::PathExists(c.path), c.exists) << c.path;
  // A drive letter is accepted in either case. Drive D exists although "D:\*.*" above finds
  // nothing, so an empty drive still counts as a drive.
  EXPECT_TRUE(tk::DriveExists('a'));
  EXPECT_TRUE(tk::DriveExists('d'));
  EXPECT_FALSE(tk::DriveExists('Z'));
  EXPECT_FALSE(tk::DriveExists('?'));
}

// The directory keeps its last backslash and the extension its dot, so joining the three parts
// gives the path again.
TEST(SplitPath, DirectoryNameExtension) {
  tk::PathSplit p = tk::SplitPath("A:\\SETUP\\INSTALL.EXE");
  EXPECT_EQ(p.dir, "A:\\SETUP\\");
  EXPECT_EQ(p.name, "INSTALL");
  EXPECT_EQ(p.ext, ".EXE");
}

}  // namespace
