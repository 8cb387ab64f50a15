#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The banner: tag values in letters five rows tall, or as wide bars with a scale, five
// entries to a page.
namespace mon {

struct ScreenSession;

constexpr int kGlyphRows = 5;
constexpr int kGlyphWidth = 5;
constexpr int kLetterBox = 6;  // glyph and one separator cell of code 0
constexpr int kMaxBannerText = 13;
constexpr int kMaxBannerTop = 20;

// The five rows of a character's glyph as CP437 cells (blank, 0xDB, 0xDC, 0xDF, or the
// character itself in the centre of the substitute diamond).
std::array<std::string, kGlyphRows> GlyphOf(uint8_t ch);

// Writes the first 13 characters of text in big letters on rows topRow + 1..topRow + 5
// in the current colours; nothing when topRow is outside 0..20.
void DrawBannerText(int16_t topRow, std::string_view text);

// Draws the banner entries pageOffset + 1..pageOffset + pageSize of the banner list.
void DrawBannerPage(ScreenSession& session, int pageOffset, int pageSize);

}  // namespace mon
