#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Small text and file-system helpers shared by the monitor and the installer. Texts are
// CP437 byte strings of at most 255 characters; results that would be longer are cut.
namespace tk {

constexpr size_t kMaxText = 255;

// Cuts a text to kMaxText characters.
std::string CutText(std::string_view text);

// Upper case of one character, as UpperStr does it.
uint8_t UpperChar(uint8_t c);
// Upper case: a-z and the umlauts ä ö ü (0x84 0x94 0x81 -> 0x8E 0x99 0x9A); every other
// character, ß and accented letters included, stays.
std::string UpperStr(std::string_view text);
// The text with every blank (0x20) left out, wherever it stands.
std::string StripBlanks(std::string_view text);

// A file, directory or drive of that DOS name exists. A trailing "\" is dropped; "X:" asks
// DriveExists; otherwise any directory entry matching the path (wildcards allowed) counts.
bool PathExists(std::string_view path);
// A and B always exist (never touched); other letters when the host maps them.
bool DriveExists(char letter);

// A real through a picture: decimal mode with '#' and '.', zero fill with "#:", bit mode
// with 'B'/'b'. A value too wide for the picture yields the picture itself.
std::string FormatPicture(double value, std::string_view picture);

// The results of the last successful MatchOption.
struct OptionState {
  std::string optionText;  // value part of the last matched option
  double optionReal = 0;   // number at the start of optionText, or 0
  int16_t optionInt = 0;   // optionReal rounded, or 0 when outside -32768..32767
};
OptionState& TheOptions();
void ResetOptions();
inline const std::string& OptionText() { return TheOptions().optionText; }
inline double OptionReal() { return TheOptions().optionReal; }
inline int16_t OptionInt() { return TheOptions().optionInt; }

// NAME, NAME:value, NAME=value, or any of them with a leading "/"; an empty name matches
// every text. On a match fills OptionText/OptionReal/OptionInt; otherwise leaves them alone.
// The name is given in upper case and compared exactly.
bool MatchOption(std::string_view name, std::string_view text);

// A DOS path split into directory (drive and path up to and including the last "\" or ":"),
// base name and extension (with its dot).
struct PathSplit {
  std::string dir, name, ext;
};
PathSplit SplitPath(std::string_view path);

}  // namespace tk
