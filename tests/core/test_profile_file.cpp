/*
 * Checks the text format of link profiles, read and written, and then what loaded profiles do in
 * the receiver. Good() supplies a sound 13-line file; the fault cases append to it or replace a
 * piece of it, so their expected line numbers hang on its layout. Parsed profiles are compared
 * field by field, or written with ProfileFileText and parsed again. The disk tests map a scratch
 * folder to drive D and load files behind the two built-in profiles, so the first file becomes
 * number 3. The chain tests register a parsed profile and check where the automatic switch goes.
 */
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "monitor/core/profile_file.h"
#include "monitor/core/profiles.h"
#include "monitor/core/settings.h"
#include "monitor/core/tag_table.h"
#include "platform/dos_files.h"
#include "test_receiver_support.h"

namespace fs = std::filesystem;

namespace mon {
namespace {

// A small sound file of the motor controller's size; the cases below change one line.
const std::string kHead =
    "# a comment line\n"
    "name ZTR_TEST\n"
    "baud 19200\n"
    "parity n\n"
    "stopbits 1\n"
    "wordsize 2\n"
    "words 14\n"
    "\n";
const std::string kSlots =
    "slot 1 UPM_FEIN 4 1 0 \"#####\" 5 20 1   # motor speed\n"
    "slot 2 KMZ 1 10 0 \"####.#\" 7 20 2\n"
    "slot 3 T_K\xC3\x9CHL 2 10 -5.5 \"###.#\" 9 20 3\n"
    "slot 14 ERRBITS 4 1 0 \"#####\" 0 0 0\n";
const std::string kText = "text 1 2 \"ZTR \xE2\x94\x80 page\"\n";

std::string Good() { return kHead + kSlots + kText; }

// Supplies the file name that the fault messages must repeat. False means a fault, which error
// then describes.
bool Parse(const std::string& text, LinkProfile& out, ProfileFileError& error) {
  return ParseProfileText(text, "ZTR.PRF", out, error);
}

TEST(ProfileFile, GoodFileGivesItsTable) {
  LinkProfile p;
  ProfileFileError error;
  ASSERT_TRUE(Parse(Good(), p, error)) << error.Text(true);
  EXPECT_EQ(p.name, "ZTR_TEST");
  EXPECT_EQ(p.baud, 19200);
  EXPECT_EQ(p.parity, 'n');
  EXPECT_EQ(p.stopBits, 1);
  EXPECT_EQ(p.wordSize, 2);
  EXPECT_EQ(p.reportWords, 14);
  // Counts the words of the report, not the slot lines: the file describes four slots and still
  // gets 14 tags.
  EXPECT_EQ(p.tagCount, 14);
  ASSERT_EQ(p.table.size(), 16u);  // reportWords + two end markers
  for (size_t end : {size_t{0}, size_t{15}}) {
    EXPECT_EQ(p.table[end].name, "EOT");
    EXPECT_EQ(p.table[end].reference, kFrameMarkerReference);
  }
  const TagRecord& t = p.table[3];
  EXPECT_EQ(t.name, "T_K\x9AHL");  // UTF-8 Ü became CP437
  EXPECT_EQ(t.encoding, 2);
  EXPECT_EQ(t.divisor, 10);
  EXPECT_EQ(t.offset, -5.5);
  EXPECT_EQ(t.picture, "###.#");
  EXPECT_EQ(t.row, 9);
  EXPECT_EQ(t.column, 20);
  EXPECT_EQ(t.order, 3);
  // A word without a slot line is taken as it comes and is not shown.
  EXPECT_EQ(p.table[4].name, "");
  EXPECT_EQ(p.table[4].encoding, 1);
  EXPECT_EQ(p.table[4].row, 0);
  ASSERT_EQ(p.pageLines.size(), 1u);
  EXPECT_EQ(p.pageLines[0], (PageLine{1, 2, "ZTR \xC4 page"}));
}

// Words without a name are looked up, logged and sent by no name, so they never clash.
TEST(ProfileFile, UnnamedSlotsAreNoDuplicates) {
  // Both extra slots also have row 0 and column 0, as slot 14 does, so the check for two slots in
  // one place must leave out slots that are not shown.
  LinkProfile p;
  ProfileFileError error;
  EXPECT_TRUE(
      Parse(Good() + "slot 5 \"\" 1 1 0 \"#\" 0 0 0\nslot 6 \"\" 1 1 0 \"#\" 0 0 0\n", p, error))
      << error.Text(true);
}

// Leaves out the name and all line settings, and writes a keyword in capitals, which is accepted.
// The charset line is what lets the single byte 9A through: without it the text would be refused
// as not UTF-8. The name comes from the path without folder and extension, in capitals.
TEST(ProfileFile, DefaultsAndCp437Files) {
  LinkProfile p;
  ProfileFileError error;
  const std::string text =
      "WORDS 25\ncharset cp437\nslot 1 T_K\x9AHL 1 1 0 \"\" 0 0 0\ntext 25 80 \"\xDB\"\n";
  ASSERT_TRUE(ParseProfileText(text, "C:\\DEV\\kdx.prf", p, error)) << error.Text(true);
  EXPECT_EQ(p.name, "KDX");  // the file's base name
  EXPECT_EQ(p.baud, 9600);
  EXPECT_EQ(p.parity, 'e');
  EXPECT_EQ(p.wordSize, 4);
  EXPECT_EQ(p.table[1].name, "T_K\x9AHL");
  // Row 25, column 80 is the last cell of the page, so a text of one character just fits.
  EXPECT_EQ(p.pageLines.at(0), (PageLine{25, 80, "\xDB"}));
}

// One faulty text with the 1-based line that must be blamed. The two messages are given without
// the file and line in front, and with their umlauts as CP437 bytes, since that is the form in
// which error text is delivered.
struct BadCase {
  const char* what;
  std::string text;
  int line;
  const char* english;
  const char* german;
};

std::string WithLine(const std::string& extra) { return Good() + extra; }
// Changes the first occurrence only. The piece must occur in Good(), as replace throws
// std::out_of_range for a position of npos. Line numbers hold as long as no newline is taken out
// or put in.
std::string Replaced(const std::string& from, const std::string& to) {
  std::string s = Good();
  s.replace(s.find(from), from.size(), to);
  return s;
}

// Some cases are less plain than they look. The slot line with bare ###### has too few values
// because an unquoted # opens a comment, which leaves five of the nine. The text at column 75 has
// 8 characters and would end in column 82. Taking out the words line leaves 12 lines, and a
// missing report size is blamed on the last of them. In the literals a string is split after an
// escape when a letter such as e follows, since \xE1e would be read as one hex number.
TEST(ProfileFile, EveryFaultNamesFileAndLine) {
  // clang-format off
  const std::vector<BadCase> cases = {
      {"unknown field", WithLine("colour blue\n"), 14, "unknown field \"colour\"",
       "unbekanntes Feld \"colour\""},
      {"unknown field, shown in CP437", WithLine("Gr\xC3\xB6\xC3\x9F" "e 12\n"), 14,
       "unknown field \"Gr\x94\xE1" "e\"", "unbekanntes Feld \"Gr\x94\xE1" "e\""},
      {"the charger's report size", Replaced("words 14", "words 67"), 7,
       "words 67 is the charger's report size: profiles 1 and 2 read it",
       "words 67 ist die Berichtsgr\x94\xE1" "e des Laders: die Profile 1 und 2 lesen sie"},
      {"report larger than the largest kind's", Replaced("words 14", "words 77"), 7,
       "words must be a whole number 1 .. 76, not \"77\"",
       "words muss eine ganze Zahl 1 .. 76 sein, nicht \"77\""},
      {"report of no words", Replaced("words 14", "words 0"), 7,
       "words must be a whole number 1 .. 76, not \"0\"",
       "words muss eine ganze Zahl 1 .. 76 sein, nicht \"0\""},
      {"tag name given twice", WithLine("slot 9 U_BATT 4 100 0 \"###.##\" 0 0 0\n"
                                        "slot 10 U_BATT 4 100 0 \"###.##\" 0 0 0\n"), 15,
       "name \"U_BATT\" given twice (first on line 14)",
       "Name \"U_BATT\" doppelt angegeben (zuerst in Zeile 14)"},
      {"tag name of an earlier line given again", WithLine("slot 9 KMZ 1 1 0 \"#\" 0 0 0\n"), 14,
       "name \"KMZ\" given twice (first on line 10)",
       "Name \"KMZ\" doppelt angegeben (zuerst in Zeile 10)"},
      {"tag name with a letter beyond ASCII given twice", WithLine("slot 9 T_K\xC3\x9CHL 1 1 0 \"#\" 0 0 0\n"),
       14, "name \"T_K\x9AHL\" given twice (first on line 11)",
       "Name \"T_K\x9AHL\" doppelt angegeben (zuerst in Zeile 11)"},
      {"slot number above the report", WithLine("slot 15 X 1 1 0 \"#\" 0 0 0\n"), 14,
       "slot number \"15\" out of range 1 .. 14", "Slotnummer \"15\" au\xE1" "erhalb 1 .. 14"},
      {"slot number 0", WithLine("slot 0 X 1 1 0 \"#\" 0 0 0\n"), 14,
       "slot number \"0\" out of range 1 .. 14", "Slotnummer \"0\" au\xE1" "erhalb 1 .. 14"},
      {"name of 16 characters", WithLine("slot 5 ABCDEFGHIJKLMNOP 1 1 0 \"#\" 0 0 0\n"), 14,
       "name \"ABCDEFGHIJKLMNOP\" longer than 15 characters",
       "Name \"ABCDEFGHIJKLMNOP\" l\x84nger als 15 Zeichen"},
      {"picture of 18 characters", WithLine("slot 5 X 1 1 0 \"##################\" 0 0 0\n"), 14,
       "picture \"##################\" longer than 17 characters",
       "Bild \"##################\" l\x84nger als 17 Zeichen"},
      {"row below the page", WithLine("slot 5 X 1 1 0 \"#\" 26 1 0\n"), 14,
       "row \"26\" is off the 80 x 25 page (0 = not shown)",
       "Zeile \"26\" liegt au\xE1" "erhalb der Seite 80 x 25 (0 = nicht gezeigt)"},
      {"column right of the page", WithLine("slot 5 X 1 1 0 \"#\" 3 81 0\n"), 14,
       "column \"81\" is off the 80 x 25 page",
       "Spalte \"81\" liegt au\xE1" "erhalb der Seite 80 x 25"},
      {"shown slot in column 0", WithLine("slot 5 X 1 1 0 \"#\" 3 0 0\n"), 14,
       "column 0 is off the 80 x 25 page", "Spalte 0 liegt au\xE1" "erhalb der Seite 80 x 25"},
      {"two slots with one position", WithLine("slot 6 OTHER 1 1 0 \"#\" 7 20 0\n"), 14,
       "slot 6 stands where slot 2 stands (row 7, column 20)",
       "Slot 6 steht, wo Slot 2 steht (Zeile 7, Spalte 20)"},
      {"slot given twice", WithLine("slot 2 KMZ2 1 1 0 \"#\" 0 0 0\n"), 14, "slot 2 given twice",
       "Slot 2 doppelt angegeben"},
      {"field given twice", WithLine("baud 9600\n"), 14, "baud given twice (first on line 3)",
       "baud doppelt angegeben (zuerst in Zeile 3)"},
      {"text running off the page", WithLine("text 2 75 \"too long\"\n"), 14,
       "text at column 75 runs off the 80 x 25 page",
       "Text ab Spalte 75 l\x84uft aus der Seite 80 x 25"},
      {"slot line short of a value", WithLine("slot 5 X 1 1 0 ###### 3 1 0\n"), 14,
       "slot: 9 values wanted (number, name, encoding, divisor, offset, \"picture\", row, column, "
       "order)",
       "slot: 9 Werte erwartet (Nummer, Name, Kodierung, Teiler, Offset, \"Bild\", Zeile, Spalte, "
       "Reihenfolge)"},
      {"divisor 0", WithLine("slot 5 X 1 0 0 \"#\" 0 0 0\n"), 14,
       "divisor must be a number other than 0, not \"0\"",
       "Teiler muss eine Zahl au\xE1" "er 0 sein, nicht \"0\""},
      {"encoding above 255", WithLine("slot 5 X 256 1 0 \"#\" 0 0 0\n"), 14,
       "encoding must be a whole number 0 .. 255, not \"256\"",
       "encoding muss eine ganze Zahl 0 .. 255 sein, nicht \"256\""},
      {"baud of no UART", Replaced("baud 19200", "baud 19201"), 3,
       "baud must be one of 110, 150, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, not "
       "\"19201\"",
       "baud muss einer von 110, 150, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600 sein, "
       "nicht \"19201\""},
      {"word size 3", Replaced("wordsize 2", "wordsize 3"), 6,
       "wordsize must be one of 4, 2, not \"3\"", "wordsize muss einer von 4, 2 sein, nicht \"3\""},
      {"quote not closed", WithLine("text 2 2 \"open\n"), 14, "quote not closed",
       "Anf\x81hrungszeichen nicht geschlossen"},
      {"not UTF-8", WithLine("text 2 2 \"\x9A\"\n"), 14,
       "not UTF-8 text (a CP437 file says: charset cp437)",
       "kein UTF-8-Text (eine CP437-Datei sagt: charset cp437)"},
      {"character without CP437 form", WithLine("text 2 2 \"\xE2\x82\xAC\"\n"), 14,
       "character U+20AC has no CP437 form", "Zeichen U+20AC hat keine CP437-Form"},
      {"no report size", Replaced("words 14\n", ""), 12,
       "words missing: the report size (1 .. 76)",
       "words fehlt: die Berichtsgr\x94\xE1" "e (1 .. 76)"},
  };
  // clang-format on
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    LinkProfile p;
    // A marker in the output, so that a parser that fills the profile before it meets the fault is
    // noticed.
    p.name = "untouched";
    ProfileFileError error;
    EXPECT_FALSE(Parse(c.text, p, error));
    EXPECT_EQ(p.name, "untouched");  // never half a profile
    EXPECT_EQ(error.file, "ZTR.PRF");
    EXPECT_EQ(error.line, c.line);
    // True asks for the English text and false for the German one; both carry the same file and
    // line.
    EXPECT_EQ(error.Text(true),
              "PROFILE ZTR.PRF, line " + std::to_string(c.line) + ": " + c.english);
    EXPECT_EQ(error.Text(false),
              "PROFILE ZTR.PRF, Zeile " + std::to_string(c.line) + ": " + c.german);
  }
}

// Compares the entries one by one, end markers included. The size check must come first and be an
// ASSERT: it leaves this helper before b.table is indexed past its end. The fields value and
// marked are not compared, as they are not part of the file.
void ExpectSameTable(const LinkProfile& a, const LinkProfile& b) {
  ASSERT_EQ(a.table.size(), b.table.size());
  for (size_t i = 0; i < a.table.size(); ++i) {
    SCOPED_TRACE(i);
    const TagRecord& x = a.table[i];
    const TagRecord& y = b.table[i];
    EXPECT_EQ(x.name, y.name);
    EXPECT_EQ(x.encoding, y.encoding);
    EXPECT_EQ(x.divisor, y.divisor);  // exactly: the numbers are written to read back
    EXPECT_EQ(x.offset, y.offset);
    EXPECT_EQ(x.picture, y.picture);
    EXPECT_EQ(x.row, y.row);
    EXPECT_EQ(x.column, y.column);
    EXPECT_EQ(x.order, y.order);
    EXPECT_EQ(x.reference, y.reference);
  }
}

// Writing and reading must lose nothing, although the VKR table has divisors such as 0.1398096 and
// 655.35 that need all their digits.
TEST(ProfileFile, BuiltInVkrProfileReadsBackAsTheSameTable) {
  const LinkProfile vkr = VkrProfile();
  const std::string text = ProfileFileText(vkr);
  LinkProfile back;
  ProfileFileError error;
  ProfileFileRules chargerToo;
  // The default rules refuse the charger's 67 words; with the list emptied the parser takes the
  // text, and the tables can be compared.
  chargerToo.refusedSizes.clear();
  ASSERT_TRUE(ParseProfileText(text, "VKR.PRF", back, error, chargerToo)) << error.Text(true);
  EXPECT_EQ(back.name, "VKR");
  EXPECT_EQ(back.baud, vkr.baud);
  EXPECT_EQ(back.parity, vkr.parity);
  EXPECT_EQ(back.stopBits, vkr.stopBits);
  EXPECT_EQ(back.wordSize, vkr.wordSize);
  EXPECT_EQ(back.reportWords, vkr.reportWords);
  EXPECT_EQ(back.tagCount, vkr.tagCount);
  ExpectSameTable(vkr, back);
  // Without the charger's size the same file is refused, as a PROFILE file.
  EXPECT_FALSE(ParseProfileText(text, "VKR.PRF", back, error));
  // The same text fails under the default rules, so the refusal comes from the rules and not from
  // the text.
  EXPECT_EQ(error.english, "words 67 is the charger's report size: profiles 1 and 2 read it");
}

TEST(ProfileFile, WrittenFileOfAFileProfileReadsBackWithItsPage) {
  LinkProfile p, back;
  ProfileFileError error;
  ASSERT_TRUE(Parse(Good() + "text 3 1 \"say \\\"hi\\\" \\\\ # not a comment\"\n", p, error));
  ASSERT_TRUE(Parse(ProfileFileText(p), back, error)) << error.Text(true);
  ExpectSameTable(p, back);
  EXPECT_EQ(back.pageLines, p.pageLines);
  EXPECT_EQ(back.pageLines.back().text, "say \"hi\" \\ # not a comment");
}

// The tables stay the shipped ones: 69 slots each.
TEST(ProfileFile, BuiltInProfilesKeepTheirSixtyNineSlots) {
  // A default-constructed state already holds the built-in profiles. The 69 entries are the 67
  // words of a report and the two end markers.
  const TagTableState tags;
  ASSERT_EQ(ProfileCount(tags), 2);
  EXPECT_EQ(Profile(tags, 1).table.size(), 69u);
  EXPECT_EQ(Profile(tags, 2).table.size(), 69u);
}

// Gives each test an empty host folder as DOS drive D and a fresh tag table state, so that
// profiles registered by one test are not there in the next.
class ProfileFilesOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("DOSDRIVE_C");
    host::ResetDosFiles();
    // Must be a writable array: mkdtemp puts the real name in place of the six X.
    char pattern[] = "/tmp/PFXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    setenv("DOSDRIVE_D", dir_.c_str(), 1);
    // Called after the environment is set, as in TearDown, so that file access starts from the new
    // drive mapping.
    host::ResetDosFiles();
  }
  void TearDown() override {
    unsetenv("DOSDRIVE_D");
    host::ResetDosFiles();
    fs::remove_all(dir_);
  }
  // Binary mode keeps the bytes as given. The temporary stream is closed at the end of the
  // statement, so the file is complete before a test loads it.
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
  }
  TagTableState tags;
  std::string dir_;
};

// Both files name a slot KMZ: names must be unique within one file, not across profiles. The
// numbers follow the order of the list, and 25 words give 27 table entries.
TEST_F(ProfileFilesOnDisk, LoadedInOrderAfterTheBuiltInOnes) {
  Write("ztr.prf", Good());
  Write("Kdx.Prf", "name KDX\nwords 25\nslot 1 KMZ 1 4500 0 \"#####.#\" 3 3 1\n");
  ProfileFileError error;
  // The option gives DOS paths, upper-cased; the drive map finds the host files.
  ASSERT_TRUE(LoadProfileFiles(tags, {"D:\\ZTR.PRF", "D:\\KDX.PRF"}, error)) << error.Text(true);
  ASSERT_EQ(ProfileCount(tags), 4);
  EXPECT_EQ(Profile(tags, 1).name, "VKR");
  EXPECT_EQ(Profile(tags, 2).name, "MORV");
  EXPECT_EQ(Profile(tags, 3).name, "ZTR_TEST");
  EXPECT_EQ(Profile(tags, 4).name, "KDX");
  EXPECT_EQ(Profile(tags, 4).table.size(), 27u);
}

// The sound file stands first in the list and still must not be registered, so registering has to
// wait until the whole list is read.
TEST_F(ProfileFilesOnDisk, OneFaultyFileLoadsNone) {
  Write("good.prf", Good());
  Write("bad.prf", Good() + "colour blue\n");
  ProfileFileError error;
  EXPECT_FALSE(LoadProfileFiles(tags, {"D:\\GOOD.PRF", "D:\\BAD.PRF"}, error));
  EXPECT_EQ(ProfileCount(tags), 2);
  EXPECT_EQ(error.Text(true), "PROFILE D:\\BAD.PRF, line 14: unknown field \"colour\"");
  EXPECT_FALSE(LoadProfileFiles(tags, {"D:\\NONE.PRF"}, error));
  // A file that cannot be opened has no line to blame, so the message goes without one and carries
  // the text of DOS error 2, file not found.
  EXPECT_EQ(error.Text(true), "PROFILE D:\\NONE.PRF: cannot be opened: " + host::DosErrorText(2));
  EXPECT_EQ(ProfileCount(tags), 2);
}

// Each option with a file adds to the list instead of replacing it. A colon and an equals sign
// both work, with or without the leading slash.
TEST(ProfileOption, GivenMoreThanOnceInOrder) {
  Settings s;
  ApplyOption(s, "PROFILE:D:\\ZTR.PRF");
  ApplyOption(s, "/PROFILE=KDX.PRF");
  ApplyOption(s, "PROFILE");  // no file: nothing
  EXPECT_EQ(s.profileFiles, (std::vector<std::string>{"D:\\ZTR.PRF", "KDX.PRF"}));
}

// The automatic switch walks the chain 1, 2, 3: a motor controller's reports fail on both
// charger tables and are read with the third profile.
class ProfileChain : public testing::ReceiverTest {};

// Builds reports of 14 words of 16 bits, low byte first, each opened by the marker bytes 00 80.
// Word 1 is 3000 and word w is 10 * w otherwise, so word 2 is 20. A report takes 30 bytes.
std::vector<uint8_t> ZtrStream(int reports) {
  std::vector<uint8_t> out;
  for (int r = 0; r <= reports; ++r) {
    out.push_back(0x00);
    out.push_back(0x80);  // the marker's low half
    // The loop runs once more than there are reports, to write the marker that closes the last
    // one.
    if (r == reports) break;
    for (int w = 1; w <= 14; ++w) {
      const uint16_t word = static_cast<uint16_t>(w == 1 ? 3000 : 10 * w);
      out.push_back(static_cast<uint8_t>(word));
      out.push_back(static_cast<uint8_t>(word >> 8));
    }
  }
  return out;
}

TEST_F(ProfileChain, FailuresOnProfilesOneAndTwoReachProfileThree) {
  LinkProfile ztr;
  ProfileFileError error;
  ASSERT_TRUE(Parse(Good(), ztr, error));
  ASSERT_EQ(RegisterProfile(session.tags, ztr), 3);
  // All 150 reports are queued before the single Receive call; they must cover the failures on
  // both charger tables and still leave whole reports for the third profile.
  source.Feed(ZtrStream(150));
  Receive();
  EXPECT_EQ(session.tags.activeProfile, 3);
  EXPECT_EQ(session.tags.deviceKind, DeviceKind::Ztr);
  EXPECT_EQ(GetTagValue(session.tags, "UPM_FEIN"), 3000);
  EXPECT_EQ(GetTagValue(session.tags, "KMZ"), 2);  // 20 / 10
  EXPECT_EQ(session.receiver.nextProfile, 1);      // after the last one the chain starts again
  // The third profile's own line settings were applied on the way.
  using Call = MemoryByteSource::Call;
  // The list is compared as a whole, so this must be the only call recorded. Profiles 1 and 2
  // share 9600 baud, parity e and one stop bit, and a switch between them leaves no call here.
  EXPECT_EQ(source.calls,
            (std::vector<Call>{{MemoryByteSource::CallKind::SetLine, 0, 19200, 'n', 8, 1}}));
}

// A device of none of the known sizes: its words are decoded into its own table.
TEST_F(ProfileChain, ATenWordDeviceIsReadAsTheGenericKind) {
  // The text gives no line settings, so the defaults apply: words of 4 bytes, unlike the 2 of the
  // motor controller.
  LinkProfile generic;
  ProfileFileError error;
  ASSERT_TRUE(
      Parse("words 10\nslot 1 U_BATT 1 100 0 \"###.##\" 5 20 1\n"
            "slot 10 ERRBITS 1 1 0 \"#####\" 6 20 2\n",
            generic, error))
      << error.Text(true);
  EXPECT_EQ(DeviceKindOf(generic.reportWords), DeviceKind::Generic);
  ASSERT_EQ(RegisterProfile(session.tags, generic), 3);
  std::vector<uint8_t> stream;
  // Appends a 32-bit word with its low byte first.
  auto word = [&stream](uint32_t w) {
    for (int b = 0; b < 4; ++b) stream.push_back(static_cast<uint8_t>(w >> (8 * b)));
  };
  for (int r = 0; r < 100; ++r) {
    word(kFrameMarker);
    // Words 1 and 10 carry values and the rest are 0, so the first and last slots of the report
    // are both proved to be in place.
    for (uint32_t w = 1; w <= 10; ++w) word(w == 1 ? 14480 : w == 10 ? 5 : 0);
  }
  word(kFrameMarker);
  source.Feed(stream);
  Receive();
  EXPECT_EQ(session.tags.activeProfile, 3);
  EXPECT_EQ(session.tags.deviceKind, DeviceKind::Generic);
  // 14480 divided by the slot's divisor 100.
  EXPECT_DOUBLE_EQ(GetTagValue(session.tags, "U_BATT"), 144.8);
  EXPECT_EQ(GetTagValue(session.tags, "ERRBITS"), 5);
}

// The successor depends on how many profiles are registered: after 2 comes 1 while there are two,
// and 3 once a third is added. The last one leads back to 1, and so does 0, which is no profile
// number.
TEST_F(ProfileChain, WithTwoProfilesTheSwitchStaysBetweenThePair) {
  EXPECT_EQ(NextInChain(session.tags, 1), 2);
  EXPECT_EQ(NextInChain(session.tags, 2), 1);
  EXPECT_EQ(NextInChain(session.tags, 0), 1);
  LinkProfile ztr;
  ProfileFileError error;
  ASSERT_TRUE(Parse(Good(), ztr, error));
  RegisterProfile(session.tags, ztr);
  EXPECT_EQ(NextInChain(session.tags, 2), 3);
  EXPECT_EQ(NextInChain(session.tags, 3), 1);
}

}  // namespace
}  // namespace mon
