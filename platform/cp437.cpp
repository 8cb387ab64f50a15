/*
 * Converts single characters and whole strings between CP437 bytes and Unicode or UTF-8. A
 * 256-entry table built at compile time answers the byte-to-Unicode direction, and a hash map
 * derived from it on first use answers the other. The string functions are loops over these
 * lookups, with AppendUtf8 writing and DecodeUtf8 reading one code point at a time. Nothing else
 * is kept between calls, so they need no particular order.
 */
#include "platform/cp437.h"

#include <array>
#include <unordered_map>

namespace host {
namespace {

// Unicode of every CP437 byte; 0x00 stays NUL, the control range shows the IBM glyphs.
constexpr std::array<char32_t, 256> kCp437 = [] {
  std::array<char32_t, 256> t{};
  constexpr char32_t low[32] = {0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                                0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                                0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                                0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
  constexpr char32_t high[128] = {
      0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
      0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
      0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
      0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
      0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
      0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
      0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
      0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
      0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
      0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
      0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
      0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
  for (int i = 0; i < 32; ++i) t[i] = low[i];
  // Stops before 127 because that byte shows a glyph of its own, set on the next line, and not the
  // DEL character.
  for (int i = 32; i < 127; ++i) t[i] = static_cast<char32_t>(i);
  t[127] = 0x2302;
  // Byte 0x80 is high[0], so byte 0xE1 takes high[97], which is U+00DF.
  for (int i = 0; i < 128; ++i) t[128 + i] = high[i];
  return t;
}();

const std::unordered_map<char32_t, uint8_t>& ReverseTable() {
  static const std::unordered_map<char32_t, uint8_t> table = [] {
    std::unordered_map<char32_t, uint8_t> m;
    for (int i = 0; i < 256; ++i) m.emplace(kCp437[i], static_cast<uint8_t>(i));
    // These extra keys work in one direction only: U+03B2 becomes 0xE1, but 0xE1 goes back to
    // U+00DF. They must follow the loop, which has already filled in the regular pairs.
    m[0x03B2] = 0xE1;  // Greek beta looks like the sharp s the code page shares
    m[0x2126] = 0xEA;  // Ohm sign
    m[0x2205] = 0xED;  // empty set, drawn as phi
    return m;
  }();
  return table;
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t byte) { return kCp437[byte]; }

int UnicodeToCp437(char32_t cp) {
  // Control characters keep their codes so that CR, LF and TAB survive a round trip.
  if (cp < 0x80) return static_cast<int>(cp);
  const auto& table = ReverseTable();
  auto it = table.find(cp);
  return it == table.end() ? -1 : it->second;
}

// Picks the shortest form by range and does not check cp itself. U+2502 falls in the three-byte
// range and gives E2 94 82.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Byte 0x7F is not below 0x20, so it does come out as its glyph U+2302; Utf8ToCp437 turns that
// back into 0x7F.
std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  // Two bytes per character is only an estimate: box-drawing characters take three, and the string
  // then grows.
  out.reserve(cp437.size() * 2);
  for (char c : cp437) {
    uint8_t b = static_cast<uint8_t>(c);
    // Control bytes in text are text, not glyphs: keep them as they are.
    AppendUtf8(out, b < 0x20 ? static_cast<char32_t>(b) : kCp437[b]);
  }
  return out;
}

// An Incomplete result has length 0, so a caller that skips by length must handle that status
// first or it makes no progress.
Utf8Step DecodeUtf8(std::string_view in) {
  if (in.empty()) return {0, 0, Utf8Step::Incomplete};
  uint8_t b0 = static_cast<uint8_t>(in[0]);
  if (b0 < 0x80) return {b0, 1, Utf8Step::Ok};
  int len;
  char32_t cp;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07;
  } else {
    // A continuation byte without a lead, or a byte from 0xF8 up, is skipped alone.
    return {0, 1, Utf8Step::Invalid};
  }
  for (int i = 1; i < len; ++i) {
    if (static_cast<size_t>(i) >= in.size()) return {0, 0, Utf8Step::Incomplete};
    uint8_t b = static_cast<uint8_t>(in[i]);
    // The offending byte is not counted in the length, as it may start a character: for E2 41 the
    // length is 1 and the next step decodes 0x41.
    if ((b & 0xC0) != 0x80) return {0, static_cast<size_t>(i), Utf8Step::Invalid};
    cp = (cp << 6) | (b & 0x3F);
  }
  // Smallest code point allowed for each length, which rejects overlong forms: C0 80 decodes to 0,
  // below 0x80, and is Invalid with length 2. Surrogates and values past 0x10FFFF are refused as
  // well.
  static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return {0, static_cast<size_t>(len), Utf8Step::Invalid};
  return {cp, static_cast<size_t>(len), Utf8Step::Ok};
}

// Each invalid sequence gives one replacement, however many bytes it spans, and so does a sequence
// cut off at the end of the text.
std::string Utf8ToCp437(std::string_view utf8, char replacement) {
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    Utf8Step step = DecodeUtf8(utf8);
    if (step.status == Utf8Step::Incomplete) {
      out += replacement;
      break;
    }
    if (step.status == Utf8Step::Ok) {
      int b = UnicodeToCp437(step.cp);
      out += b < 0 ? replacement : static_cast<char>(b);
    } else {
      out += replacement;
    }
    utf8.remove_prefix(step.length);
  }
  return out;
}

}  // namespace host
