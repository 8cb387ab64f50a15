/*
 * Checks how hex text is turned back into bytes and how damage in it is reported. TextCases
 * supplies one table to two tests: the first fixes the outcome for text read in one go, the second
 * feeds the same texts in pieces and compares with that outcome. A last test covers the choice
 * between text and binary, by content or by a forced form.
 */
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tools/protdecode/protocol_text.h"

namespace protdecode {
namespace {

// n bytes 0, 1, 2, ... as the monitor writes them: 16 a line, CR LF after every 16th.
std::string ProtocolLines(int n, const char* lineEnd = "\r\n") {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (int i = 0; i < n; ++i) {
    // The high half of the byte comes first, and & 15 keeps the index within the digits: i = 37
    // gives "25", and i = 256 would start again at "00".
    text += kDigits[(i >> 4) & 15];
    text += kDigits[i & 15];
    // A full line is 47 characters of pairs and blanks plus its end, 49 in all with CR LF. Offsets
    // in the table rely on this: 49 + 6 is where the third pair of line two starts.
    text += (i + 1) % 16 == 0 ? lineEnd : " ";
  }
  return text;
}

struct TextCase {
  const char* what;
  std::string text;
  // Pairs before the damage still count: with G0 as the third pair of line two this is 16 + 2 =
  // 18.
  size_t bytes;        // bytes read
  size_t damageLine;   // 0: none
  const char* damage;  // part of the damage text
  // False where the values jump: "00 01" after 32 bytes yields 0 where 32 would follow.
  bool sequence;       // the bytes read are 0, 1, 2, ...
};

std::vector<TextCase> TextCases() {
  const std::string two = ProtocolLines(32);
  return {
      {"two full lines", two, 32, 0, "", true},
      {"LF alone", ProtocolLines(32, "\n"), 32, 0, "", true},
      {"last line cut after a blank", ProtocolLines(37), 37, 0, "", true},
      {"last line cut in a pair", ProtocolLines(37) + "2", 37, 0, "", true},
      {"last line with a line end", ProtocolLines(32) + "00 01\r\n", 34, 0, "", false},
      {"lower-case digits", "ab cd", 2, 0, "", false},
      {"empty", "", 0, 0, "", true},
      {"zeros after a cut", ProtocolLines(37) + std::string(40, '\0'), 37, 3,
       "byte 0x00 at column 16", true},
      {"a letter that is no digit", two.substr(0, 49 + 6) + "G0" + two.substr(49 + 8), 18, 2,
       "'G' at column 7", true},
      {"a short line in the middle", ProtocolLines(16) + "00 01\r\n" + two, 18, 2,
       "2 hex pairs instead of 16", false},
      {"an empty line in the middle", ProtocolLines(16) + "\r\n" + two, 16, 2, "0 hex pairs", true},
      {"a cut pair in the middle", ProtocolLines(16) + "00 0\r\n" + two, 17, 2, "cut short", false},
      {"seventeen pairs", ProtocolLines(16).substr(0, 47) + " 10\r\n", 16, 1, "more than 16", true},
      {"pairs without a blank", "0080 00 80", 1, 1, "'8' at column 3", true},
      {"blank lines at the end", ProtocolLines(32) + "\r\n  \r\n\r\n", 32, 0, "", true},
      {"a blank line before more", ProtocolLines(16) + " \r\n" + two, 16, 2,
       "byte 0x20 at column 1", true},
      {"a short line, blanks, more", ProtocolLines(16) + "00 01\r\n\r\n" + two, 18, 2,
       "2 hex pairs", false},
      {"a line without end", ProtocolLines(16) + "10" + std::string(5000, ' ') + "11", 17, 2,
       "a line longer than 4096 characters", true},
      {"a damaged line without end", ProtocolLines(16) + "10 X" + std::string(5000, ' '), 17, 2,
       "'X' at column 4", true},
  };
}

TEST(ProtocolText, ReadsUpToTheDamageAndTellsIt) {
  for (const TextCase& c : TextCases()) {
    SCOPED_TRACE(c.what);
    const Capture capture = ReadProtocolText(c.text);
    EXPECT_TRUE(capture.text);
    ASSERT_EQ(capture.bytes.size(), c.bytes);
    for (size_t i = 0; c.sequence && i < c.bytes; ++i) {
      EXPECT_EQ(capture.bytes[i], static_cast<uint8_t>(i)) << i;
    }
    EXPECT_EQ(capture.damageLine, c.damageLine);
    EXPECT_NE(capture.damage.find(c.damage), std::string::npos) << capture.damage;
  }
}

// Read in pieces of any size, as a large file is, a protocol file gives what it gives whole,
// wherever a piece ends: in a pair, between CR and LF, at a line's end.
TEST(ProtocolText, PiecesReadAsTheWhole) {
  for (const TextCase& c : TextCases()) {
    SCOPED_TRACE(c.what);
    const Capture whole = ReadProtocolText(c.text);
    // With CR LF the first line has 49 characters, so 48 ends between CR and LF, 49 after the LF,
    // and 50 one character into the next line.
    for (size_t piece : {1, 2, 3, 7, 48, 49, 50}) {
      SCOPED_TRACE(piece);
      ProtocolTextReader reader;
      std::vector<uint8_t> bytes;
      bool sound = true;
      for (size_t at = 0; sound && at < c.text.size(); at += piece) {
        sound = reader.Feed(std::string_view(c.text).substr(at, piece), bytes);
      }
      // Finish closes a last line that has no line end. It is left out once a piece was refused,
      // so the damage met first is what gets compared.
      if (sound) reader.Finish(bytes);
      EXPECT_EQ(bytes, whole.bytes);
      EXPECT_EQ(reader.DamageLine(), whole.damageLine);
      EXPECT_EQ(reader.Damage(), whole.damage);
    }
  }
}

TEST(ProtocolText, ContentTellsAProtocolFileFromACapture) {
  // clang-format off
  struct FormCase {
    std::string content;
    bool text;
  } cases[] = {
      {"00 80 00 80", true}, {"AB\r\n", true}, {"ab\n", true}, {"7F", true},
      {std::string("\x00\x80\x00\x80", 4), false}, {"0080", false}, {"A", false},
      {"", false}, {"G0 00", false},
  };
  // clang-format on
  for (const FormCase& c : cases) EXPECT_EQ(LooksLikeProtocolText(c.content), c.text) << c.content;

  // Forced forms win; a damaged text is still read as text, never as a capture.
  const std::string damaged = "00 80 00 80 \x01\x02";
  EXPECT_TRUE(ReadCapture(damaged, InputForm::Detect).text);
  EXPECT_EQ(ReadCapture(damaged, InputForm::Detect).damageLine, 1u);
  // Forced to binary, the characters themselves are the capture: 12 for the pairs and blanks plus
  // 2, so 14 bytes.
  EXPECT_EQ(ReadCapture(damaged, InputForm::Binary).bytes.size(), damaged.size());
  EXPECT_FALSE(ReadCapture("00 80", InputForm::Binary).text);
  EXPECT_TRUE(ReadCapture(std::string("\x00\x80", 2), InputForm::Text).Damaged());
}

}  // namespace
}  // namespace protdecode
