#pragma once
#include <cstdint>

// DOS key codes: a key with a character has its code, any other key its scan code * 256.
namespace keys {
constexpr uint16_t kCtrlC = 3;
constexpr uint16_t kBackspace = 8;
constexpr uint16_t kTab = 9;
constexpr uint16_t kEnter = 13;
constexpr uint16_t kEsc = 27;
constexpr uint16_t kShiftTab = 0x0F00;
constexpr uint16_t kF1 = 0x3B00;
constexpr uint16_t kF2 = 0x3C00;
constexpr uint16_t kF3 = 0x3D00;
constexpr uint16_t kF4 = 0x3E00;
constexpr uint16_t kF5 = 0x3F00;
constexpr uint16_t kF6 = 0x4000;
constexpr uint16_t kF7 = 0x4100;
constexpr uint16_t kF8 = 0x4200;
constexpr uint16_t kF9 = 0x4300;
constexpr uint16_t kF10 = 0x4400;
constexpr uint16_t kHome = 0x4700;
constexpr uint16_t kUp = 0x4800;
constexpr uint16_t kPgUp = 0x4900;
constexpr uint16_t kLeft = 0x4B00;
constexpr uint16_t kRight = 0x4D00;
constexpr uint16_t kEnd = 0x4F00;
constexpr uint16_t kDown = 0x5000;
constexpr uint16_t kPgDn = 0x5100;
constexpr uint16_t kIns = 0x5200;
constexpr uint16_t kDel = 0x5300;
constexpr uint16_t kAltF1 = 0x6800;
}  // namespace keys
