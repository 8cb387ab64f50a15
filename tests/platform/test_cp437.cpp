/*
 * Checks the conversion between code page 437 bytes, Unicode code points and UTF-8, in both
 * directions. Single characters go through Cp437ToUnicode and UnicodeToCp437, whole strings
 * through functions that also have to cope with damaged UTF-8. Unicode has far more characters
 * than the code page, so the way back can fail: -1 for a single character, a substitute character
 * in a string.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"

namespace {

using host::Cp437ToUnicode;
using host::UnicodeToCp437;

struct GlyphCase {
  uint8_t byte;
  char32_t cp;
};

TEST(Cp437, GlyphsOfKnownBytes) {
  const GlyphCase cases[] = {
      {0x01, 0x263A},    {0x0F, 0x263C},    {0x10, 0x25BA},    {0x1F, 0x25BC},    {0x7F, 0x2302},
      {0x41, U'A'},      {0x84, U'\u00E4'}, {0x8E, U'\u00C4'}, {0x94, U'\u00F6'}, {0x81, U'\u00FC'},
      {0xE1, U'\u00DF'}, {0xDA, 0x250C},    {0xC4, 0x2500},    {0xBF, 0x2510},    {0xB3, 0x2502},
      {0xC0, 0x2514},    {0xD9, 0x2518},    {0xC9, 0x2554},    {0xDB, 0x2588},    {0xF8, 0x00B0},
      {0xFF, 0x00A0},    {0x9E, 0x20A7},    {0xE6, 0x00B5},    {0xFE, 0x25A0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.cp) << std::hex << int(c.byte);
    EXPECT_EQ(UnicodeToCp437(c.cp), c.byte) << std::hex << int(c.byte);
  }
}

// If two bytes shared a glyph, one of them would come back as the other, so the round trip also
// proves the glyphs distinct. Byte 0 is not covered.
TEST(Cp437, EveryByteRoundTripsAndGlyphsAreDistinct) {
  for (int b = 1; b < 256; ++b) {
    char32_t cp = Cp437ToUnicode(static_cast<uint8_t>(b));
    int back = UnicodeToCp437(cp);
    // Glyphs of the control range map back to their byte, as do all others.
    EXPECT_EQ(back, b) << std::hex << b;
  }
}

TEST(Cp437, CharactersOutsideTheCodePage) {
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), -1);
  EXPECT_EQ(UnicodeToCp437(0x1F600), -1);
  EXPECT_EQ(UnicodeToCp437(U'\r'), '\r');  // control characters stay themselves
  // Beta shares the byte of the sharp s, so this mapping works one way only: 0xE1 converts back to
  // U+00DF.
  EXPECT_EQ(UnicodeToCp437(U'\u03B2'), 0xE1);
}

TEST(Cp437, StringConversions) {
  // The literals are split because a hex escape takes in every hex digit that follows, and the "e"
  // would become part of \xE1.
  EXPECT_EQ(host::Cp437ToUtf8("Gr\x94\xE1"
                              "e \xDA\xC4\xBF"),
            "Gr\xC3\xB6\xC3\x9F"
            "e \xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90");
  EXPECT_EQ(host::Cp437ToUtf8("a\r\nb"), "a\r\nb");  // text keeps its line ends
  EXPECT_EQ(host::Utf8ToCp437("Gr\xC3\xB6\xC3\x9F"
                              "e \xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90"),
            "Gr\x94\xE1"
            "e \xDA\xC4\xBF");
  // The three bytes of the euro sign give one substitute, not three; without a second argument it
  // is '?'.
  EXPECT_EQ(host::Utf8ToCp437("1\xE2\x82\xAC", '#'), "1#");
  EXPECT_EQ(host::Utf8ToCp437("a\xC3"), "a?");  // cut off sequence
  EXPECT_EQ(host::Utf8ToCp437("\xFF"
                              "b"),
            "?b");                                    // invalid byte
  EXPECT_EQ(host::Utf8ToCp437("\xC0\x80"), "?");      // overlong NUL
  EXPECT_EQ(host::Utf8ToCp437("\xED\xA0\x80"), "?");  // surrogate
}

TEST(Cp437, Utf8EncodingLengths) {
  const std::pair<char32_t, std::string> cases[] = {
      {U'A', "A"}, {0xE4, "\xC3\xA4"}, {0x2500, "\xE2\x94\x80"}, {0x1F600, "\xF0\x9F\x98\x80"}};
  for (const auto& [cp, utf8] : cases) {
    std::string out;
    host::AppendUtf8(out, cp);
    EXPECT_EQ(out, utf8);
    host::Utf8Step step = host::DecodeUtf8(utf8);
    EXPECT_EQ(step.status, host::Utf8Step::Ok);
    EXPECT_EQ(step.cp, cp);
    EXPECT_EQ(step.length, utf8.size());
    // A sequence short of its last byte must report Incomplete. One-byte characters are left out,
    // as cutting them would leave an empty string.
    if (utf8.size() > 1) {
      EXPECT_EQ(host::DecodeUtf8(std::string_view(utf8).substr(0, utf8.size() - 1)).status,
                host::Utf8Step::Incomplete);
    }
  }
}

}  // namespace
