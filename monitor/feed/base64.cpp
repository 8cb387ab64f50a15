/*
 * Turns bytes into base64 text and back, three bytes to four digits, with no state kept between
 * calls.
 */
#include "monitor/feed/base64.h"

#include <algorithm>
#include <cstdint>

namespace mon {

std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  // Each started group of three takes four characters: 4 bytes need 8.
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = 0;
    for (size_t k = 0; k < 3; ++k)
      group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    // n bytes fill n + 1 digits and the rest is padding. The single byte "M" (0x4D) makes the
    // group 0x4D0000, digits 19 and 16, so "TQ==".
    for (size_t k = 0; k < 4; ++k) text += k <= n ? kDigits[(group >> (18 - 6 * k)) & 0x3F] : '=';
  }
  return text;
}

bool FromBase64(std::string_view text, std::string& bytes) {
  // The output is emptied first, so text must not be a view of bytes. After a failure it holds
  // what was decoded before the bad character.
  bytes.clear();
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  uint32_t group = 0;
  int bits = 0;
  for (const char c : text) {
    int digit;
    if (c >= 'A' && c <= 'Z')
      digit = c - 'A';
    else if (c >= 'a' && c <= 'z')
      digit = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      digit = c - '0' + 52;
    else if (c == '+')
      digit = 62;
    else if (c == '/')
      digit = 63;
    else
      return false;
    group = ((group << 6) | static_cast<uint32_t>(digit)) & 0xFFFFFF;
    bits += 6;
    if (bits >= 8) {
      // Leftover bits wait for the next digit, and those left at the end are dropped: "TQ" yields
      // 0x4D and leaves 4 bits.
      bits -= 8;
      bytes += static_cast<char>((group >> bits) & 0xFF);
    }
  }
  return true;
}

}  // namespace mon
