/*
 * Converts between bytes and spaced hex text; the writer's count carries the column over from call
 * to call, so pieces of different sizes still join into lines of 16.
 */
#include "tools/vkrsim/protfile_text.h"

namespace vkrsim {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsSeparator(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

}  // namespace

void AppendProtfileText(ProtfileWriter& writer, const uint8_t* data, size_t size,
                        std::string& out) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (size_t i = 0; i < size; ++i) {
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 0x0F];
    ++writer.count;
    out += (writer.count % 16 == 0) ? "\r\n" : " ";
  }
}

bool ParseProtfileText(const std::string& text, std::vector<uint8_t>& out) {
  std::vector<uint8_t> bytes;
  size_t i = 0;
  while (i < text.size()) {
    if (IsSeparator(text[i])) {
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) return false;
    int high = HexValue(text[i]), low = HexValue(text[i + 1]);
    if (high < 0 || low < 0) return false;
    // A pair must end at a separator or the end of the text: "1A2B" is refused, while "1A 2B"
    // gives 26 and 43.
    if (i + 2 < text.size() && !IsSeparator(text[i + 2])) return false;
    bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    i += 2;
  }
  // Text with no pairs is refused too; out is untouched whenever the result is false.
  if (bytes.empty()) return false;
  out = std::move(bytes);
  return true;
}

}  // namespace vkrsim
