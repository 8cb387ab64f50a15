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

// One step of UTF-8 decoding at the front of `in`: a code point and its length, an invalid
// sequence (skip `length` bytes, at least 1), or an incomplete one that needs more bytes.
struct Utf8Step {
  char32_t cp;
  size_t length;
  enum Status { Ok, Invalid, Incomplete } status;
};
Utf8Step DecodeUtf8(std::string_view in);

}  // namespace host
