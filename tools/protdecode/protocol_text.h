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
// Far beyond a line of 16 pairs; a longer one is damage (blanks after the pairs included).
constexpr size_t kMaxLineLength = 4096;

struct Capture {
  std::vector<uint8_t> bytes;  // the line's bytes (up to the damage)
  bool text = false;           // read as a protocol file
  size_t damageLine = 0;       // 1-based line of the damage; 0 when there is none
  std::string damage;          // what is wrong there
  bool Damaged() const { return damageLine != 0; }
};

Capture ReadProtocolText(std::string_view text);

// The same reading in pieces of any size, so that a large file need not be held: the bytes
// of each line go out as it is read, and a short line counts as damage only once something
// but line ends follows it.
class ProtocolTextReader {
 public:
  // Reads on through `text`; the bytes go to `out`. False once damage is found (then the
  // rest is not read).
  bool Feed(std::string_view text, std::vector<uint8_t>& out);
  // The end of the file: its last line need not be whole.
  void Finish(std::vector<uint8_t>& out);
  size_t DamageLine() const { return damageLine_; }
  const std::string& Damage() const { return damage_; }

 private:
  void CompleteLine(std::string_view line, std::vector<uint8_t>& out);
  void ContentLine(std::string_view line, bool last, std::vector<uint8_t>& out);
  void SetDamage(size_t line, std::string damage);
  bool TooLong(std::vector<uint8_t>& out);

  std::string line_;       // the line read so far
  size_t lineNumber_ = 0;  // of the last line begun
  size_t shortLine_ = 0;   // a line that is damage if more than line ends follow
  std::string shortDamage_;
  size_t blankLine_ = 0;    // the first line of only line ends and blanks since
  std::string blankStart_;  // its first character, which tells the damage
  size_t damageLine_ = 0;
  std::string damage_;
};

// True when the content begins as a protocol file does: a hex pair, then a blank, a line
// end or nothing. A capture begins with the frame marker's 0x00 or with line noise.
bool LooksLikeProtocolText(std::string_view content);

enum class InputForm { Detect, Text, Binary };

Capture ReadCapture(std::string_view content, InputForm form);

}  // namespace protdecode
