#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Code page 437 with the IBM glyphs for 0x01-0x1F and 0x7F.
namespace host {

char32_t Cp437ToUnicode(uint8_t byte);
// -1 when the character has no CP437 form.
int UnicodeToCp437(char32_t cp);
std::string Cp437ToUtf8(std::string_view cp437);
// Characters without a CP437 form become `replacement`.
std::string Utf8ToCp437(std::string_view utf8, char replacement = '?');
// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace host
