#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The inputs of the decoder: a protocol file ("Protfile.DAT": 16 hex pairs a line separated
// by blanks, lines ended by CR LF or LF alone, the last line cut anywhere) or a binary
// capture of the line. What a full disk or a crash leaves of a protocol file is read up to
// the damage, and the damage is told; it is never taken for a capture.
namespace protdecode {

constexpr int kPairsPerLine = 16;

struct Capture {
  std::vector<uint8_t> bytes;  // the line's bytes (up to the damage)
  bool text = false;           // read as a protocol file
  size_t damageLine = 0;       // 1-based line of the damage; 0 when there is none
  std::string damage;          // what is wrong there
  bool Damaged() const { return damageLine != 0; }
};

Capture ReadProtocolText(std::string_view text);

// True when the content begins as a protocol file does: a hex pair, then a blank, a line
// end or nothing. A capture begins with the frame marker's 0x00 or with line noise.
bool LooksLikeProtocolText(std::string_view content);

enum class InputForm { Detect, Text, Binary };

Capture ReadCapture(std::string_view content, InputForm form);

}  // namespace protdecode
