#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "monitor/core/tag_table.h"

// Turns physical values into report words: the inverse of the tag table's decoding.
namespace vkrsim {

// Physical values of one report by tag slot (1..reportWords); slot 0 and the end unused.
using SlotValues = std::array<double, mon::kMaxTagSlots>;

// The raw word whose decoding through the slot (encoding, divisor, offset) comes nearest
// to value: raw = round((value - offset) * divisor), held to the range of the encoding.
// Encodings 2 and 3 keep the upper half 0 (a negative value is its 16-bit pattern); 3 and 4
// cannot carry a negative value and give 0. Encodings 5..255 give 0.
// With 2-byte words encodings 0 and 1 are held to 16 bits as well.
uint32_t EncodeWord(const mon::TagRecord& slot, double value, int wordSize = 4);

// Appends the word little-endian in wordSize (4 or 2) bytes.
void AppendWord(std::vector<uint8_t>& out, uint32_t word, int wordSize);

// One report as the charger sends it: the frame marker and reportWords words
// (4 + 67 x 4 = 272 bytes for the shipped profiles). The marker that closes it is the one
// that opens the next report.
std::vector<uint8_t> EncodeReport(const mon::LinkProfile& profile, const SlotValues& values);

// The frame marker of the profile in wordSize bytes.
std::vector<uint8_t> FrameMarkerBytes(const mon::LinkProfile& profile);

}  // namespace vkrsim
