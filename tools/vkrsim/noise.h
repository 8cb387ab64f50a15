#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/vkrsim/rng.h"

// Line faults applied to one report on its way out.
namespace vkrsim {

enum class Damage { None, FlippedByte, LostByte, BrokenMarker };

// The report's part of the stream: its words followed by the frame marker that closes it
// (markerSize bytes at the end). With probability p one fault is applied, chosen evenly:
// one word byte inverted in some bits, one word byte lost, or one byte of the closing
// marker changed. Returns what was done.
Damage DamageReport(std::vector<uint8_t>& body, size_t markerSize, double p, Rng& rng);

}  // namespace vkrsim
