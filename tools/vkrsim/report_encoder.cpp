/*
 * Builds a report as bytes from physical values: the frame marker first, then the words from slot
 * 1 on, scaled and clamped by EncodeWord and written low byte first by AppendWord.
 */
#include "tools/vkrsim/report_encoder.h"

#include <algorithm>
#include <cmath>

namespace vkrsim {
namespace {

double Clamp(double raw, double low, double high) { return std::clamp(raw, low, high); }

}  // namespace

uint32_t EncodeWord(const mon::TagRecord& slot, double value, int wordSize) {
  const double raw = std::round((value - slot.offset) * slot.divisor);
  // NaN would pass through the clamp, and casting it to an integer is undefined.
  if (!std::isfinite(raw)) return 0;
  if (wordSize == 2 && slot.encoding <= 1) {
    if (slot.encoding == 0)
      return static_cast<uint16_t>(static_cast<int16_t>(Clamp(raw, -32768, 32767)));
    return static_cast<uint32_t>(Clamp(raw, 0, 65535));
  }
  switch (slot.encoding) {
    case 0:
      return static_cast<uint32_t>(static_cast<int32_t>(Clamp(raw, -2147483648.0, 2147483647.0)));
    case 1: return static_cast<uint32_t>(Clamp(raw, 0, 4294967295.0));
    // -5 becomes 0xFFFB and widens with the upper half 0; case 0 gives 0xFFFFFFFB.
    case 2: return static_cast<uint16_t>(static_cast<int16_t>(Clamp(raw, -32768, 32767)));
    case 3: return static_cast<uint32_t>(Clamp(raw, 0, 32767));
    case 4: return static_cast<uint32_t>(Clamp(raw, 0, 65535));
    default: return 0;
  }
}

void AppendWord(std::vector<uint8_t>& out, uint32_t word, int wordSize) {
  const int bytes = wordSize == 2 ? 2 : 4;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(word >> (8 * i)));
}

std::vector<uint8_t> FrameMarkerBytes(const mon::LinkProfile& profile) {
  std::vector<uint8_t> out;
  // By way of int64_t a negative reference keeps its two's complement pattern; casting a negative
  // double straight to uint32_t is undefined.
  const auto marker =
      static_cast<uint32_t>(static_cast<int64_t>(std::llround(profile.table[0].reference)));
  AppendWord(out, marker, profile.wordSize);
  return out;
}

std::vector<uint8_t> EncodeReport(const mon::LinkProfile& profile, const SlotValues& values) {
  std::vector<uint8_t> out = FrameMarkerBytes(profile);
  // A reportWords beyond the table's slots gives a shorter report, not a read past them.
  const int words = std::min<int>(profile.reportWords, mon::LastSlot(profile) - 1);
  for (int i = 1; i <= words; ++i)
    AppendWord(out, EncodeWord(profile.table[i], values[i], profile.wordSize), profile.wordSize);
  return out;
}

}  // namespace vkrsim
