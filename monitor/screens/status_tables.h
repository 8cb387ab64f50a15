#pragma once
#include <array>
#include <string_view>

// The texts of the status help: bit lines of the charger and of its battery-system
// variant, their headings, and the amp-hour counter table of the battery system.
namespace mon {

enum class StatusVariant { Charger, BatterySystem };

constexpr int kStatusBits = 16;
constexpr int kCounterLines = 6;

const std::array<std::string_view, kStatusBits>& StatusBitLines(StatusVariant variant,
                                                                bool english);
// The four heading lines above the charger's bits.
const std::array<std::string_view, 4>& ChargerHeadingLines(bool english);
// The one heading line above the battery system's bits.
std::string_view BatteryHeadingLine(bool english);
std::string_view CounterHeadingLine(bool english);
const std::array<std::string_view, kCounterLines>& CounterLines(bool english);

}  // namespace mon
