/*
 * Formats reals through pictures, matches option texts and answers small questions about text,
 * paths and drives. A picture is cut to length first and then goes to the decimal mode, the bit
 * mode or straight back as literal text; the decimal mode rounds into a stack buffer, checks the
 * fit and lays the characters over the picture. MatchOption leaves its result in one static
 * record, so a later match overwrites an earlier one and callers must read the values first.
 */
#include "toolkit/string_helpers.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/dos_files.h"

namespace tk {

namespace {

constexpr size_t kPictureLength = 19;
constexpr char kBitDigits[2] = {'0', '1'};

bool IsNumberChar(char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e';
}

// Decimal conversion of the whole text; false when it is not one number.
bool ParseReal(std::string_view text, double& value) {
  if (text.empty()) return false;
  std::string_view digits = text;
  bool negative = false;
  if (digits.front() == '+' || digits.front() == '-') {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
    // from_chars takes a minus but no plus, so the sign is handled here. A second sign has to be
    // refused, or "+-5" would still parse as -5.
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') return false;
  }
  double parsed = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
  if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(parsed)) {
    return false;
  }
  value = negative ? -parsed : parsed;
  return true;
}

int16_t RoundToInt16(double value) {
  // Written as a negated range test so that NaN also gives 0. The test comes before the rounding:
  // 32767.4 gives 0, not 32767.
  if (!(value >= -32768.0 && value <= 32767.0)) return 0;
  return static_cast<int16_t>(std::lround(value));
}

// Number text S of the decimal mode, built in place: no allocation per value.
struct NumberText {
  static constexpr size_t kPad = 32;  // room for the blanks in front: a picture has 19 places
  // Wide enough for any finite double with the few decimals a picture can ask for, and a point.
  char buf[kPad + 512];
  // The digits start at kPad and the blanks grow to the left of it, so right-aligning moves no
  // digits.
  size_t begin = kPad;
  size_t end = kPad;
  size_t size() const { return end - begin; }
  char& operator[](size_t i) { return buf[begin + i]; }
};

// The value right-aligned in `width` characters with `decimals` decimals; longer when it
// needs more room. to_chars rounds exactly as printf's %f does, at a fraction of its cost.
bool FixedText(double value, int width, int decimals, NumberText& s) {
  char* first = s.buf + NumberText::kPad;
  // One byte is held back at the end of the buffer for the point that DecimalNumberText may
  // append.
  auto [last, ec] =
      std::to_chars(first, s.buf + sizeof s.buf - 1, value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return false;
  const size_t length = static_cast<size_t>(last - first);
  // 3.14159 with width 6 and 2 decimals gives "3.14", length 4, so two blanks go in front.
  const size_t pad = length < static_cast<size_t>(width) ? width - length : 0;
  s.begin = NumberText::kPad - std::min(pad, NumberText::kPad);
  std::fill(s.buf + s.begin, first, ' ');
  s.end = NumberText::kPad + length;
  return true;
}

int Places(std::string_view picture) {
  return static_cast<int>(std::count(picture.begin(), picture.end(), '#'));
}

// Number text S of the decimal mode; false on overflow.
bool DecimalNumberText(double value, std::string_view picture, NumberText& s) {
  if (!std::isfinite(value)) return false;
  size_t point = picture.find('.');
  if (point == std::string_view::npos) {
    int digits = Places(picture);
    return FixedText(value, digits, 0, s) && s.size() <= static_cast<size_t>(digits);
  }
  int before = Places(picture.substr(0, point));
  int after = Places(picture.substr(point + 1));
  if (after == 0) {
    if (!FixedText(value, before, 0, s)) return false;
    s.buf[s.end++] = '.';
  } else if (!FixedText(value, before + after + 1, after, s)) {
    return false;
  }
  // The integer part must fit the places before the point. Literals before the point
  // ("U=###.#") give no room: counting them would let a value lose its leading digits.
  size_t sPoint = std::string_view(s.buf + s.begin, s.size()).find('.') + 1;
  // sPoint counts from 1. For "###.#", 12.5 becomes " 12.5" with the point at 4, which fits;
  // 1234.5 has it at 5 and overflows.
  return sPoint <= static_cast<size_t>(before) + 1;
}

// Turns the leading blanks into zeros and stops at the first other character. For "##:##", 905 is
// first " 905", then "0905", and FillDecimal makes "09:05" of it.
void ZeroFill(std::string_view picture, NumberText& s) {
  size_t cursor = 0;
  for (char p : picture) {
    if (p != '#') continue;
    if (cursor >= s.size() || s[cursor] != ' ') break;
    s[cursor++] = '0';
  }
}

// Only '#' and '.' consume a character of the number text; other picture characters stay as they
// are, so 12.5 in "U=###.#" gives "U= 12.5".
std::string FillDecimal(std::string_view picture, NumberText& s) {
  std::string out(picture);
  size_t cursor = 0;
  for (char& p : out) {
    if (p == '#') {
      p = cursor < s.size() ? s[cursor] : ' ';
      ++cursor;
    } else if (p == '.') {
      ++cursor;
    }
  }
  return out;
}

std::string FormatDecimal(double value, std::string_view picture) {
  NumberText s;
  if (!DecimalNumberText(value, picture, s)) return std::string(picture);
  if (picture.find("#:") != std::string_view::npos) ZeroFill(picture, s);
  return FillDecimal(picture, s);
}

bool IsBit(char c) { return c == 'B' || c == 'b'; }

// lround has no usable result outside its range, so NaN becomes 0 and large values are clamped to
// the ends first.
int32_t RoundToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value <= -2147483648.0) return INT32_MIN;
  if (value >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(std::lround(value));
}

std::string FormatBits(double value, std::string_view picture) {
  int bits = static_cast<int>(std::count_if(picture.begin(), picture.end(), IsBit));
  uint32_t n = static_cast<uint32_t>(RoundToInt32(value));
  std::string out(picture);
  int next = bits - 1;  // bit number of the next placeholder, most significant first
  for (char& p : out) {
    if (!IsBit(p)) continue;
    // Negative values show their two's complement bits. A shift by 32 or more is undefined, so
    // such positions would repeat the sign bit. With "BBBB", 5 gives "0101".
    p = kBitDigits[next < 32 ? (n >> next) & 1u : n >> 31];
    --next;
  }
  return out;
}

}  // namespace

uint8_t UpperChar(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 'A');
  switch (c) {
    case 0x84: return 0x8E;  // ä
    case 0x94: return 0x99;  // ö
    case 0x81: return 0x9A;  // ü
    default: return c;
  }
}

std::string CutText(std::string_view text) { return std::string(text.substr(0, kMaxText)); }

std::string UpperStr(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(UpperChar(static_cast<uint8_t>(c)));
  return out;
}

std::string StripBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != ' ') out.push_back(c);
  }
  return out;
}

bool DriveExists(char letter) {
  uint8_t up = UpperChar(static_cast<uint8_t>(letter));
  if (up < 'A' || up > 'Z') return false;
  return host::DriveExists(static_cast<char>(up));
}

bool PathExists(std::string_view path) {
  // "C:\" becomes "C:" and is asked as a drive; a lone "\" becomes empty and counts as missing.
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  if (path.empty()) return false;
  if (path.back() == ':') return DriveExists(path.front());
  host::DirSearch search;
  host::SearchRec rec;
  return search.FindFirst(path, host::dos_attr::kAnyFile, rec) == host::dos_error::kOk;
}

std::string FormatPicture(double value, std::string_view picture) {
  std::string_view pic = picture.substr(0, kPictureLength);
  // A '#' wins over bit placeholders, so a letter B in a decimal picture stays literal: "Bus ##"
  // shows 7 as "Bus  7".
  if (pic.find('#') != std::string_view::npos) return FormatDecimal(value, pic);
  if (std::any_of(pic.begin(), pic.end(), IsBit)) return FormatBits(value, pic);
  return std::string(pic);
}

OptionState& TheOptions() {
  static OptionState state;
  return state;
}

void ResetOptions() { TheOptions() = OptionState{}; }

namespace {

// Keeps a name from matching the start of a longer one: "PORT" matches "PORT=1" but not "PORTS=1".
bool EndsOption(std::string_view text, size_t at) {
  return at == text.size() || text[at] == ':' || text[at] == '=';
}

// Leaves the separator in front of the value. The empty name is tried last and takes the whole
// text.
bool OptionValue(std::string_view name, std::string_view text, std::string_view& value) {
  if (text.starts_with(name) && EndsOption(text, name.size())) {
    value = text.substr(name.size());
    return true;
  }
  if (text.starts_with('/') && text.substr(1).starts_with(name) &&
      EndsOption(text, name.size() + 1)) {
    value = text.substr(name.size() + 1);
    return true;
  }
  if (name.empty()) {
    value = text;
    return true;
  }
  return false;
}

}  // namespace

bool MatchOption(std::string_view name, std::string_view text) {
  std::string_view value;
  if (!OptionValue(name, text, value)) return false;
  if (!value.empty() && (value.front() == ':' || value.front() == '=')) value.remove_prefix(1);
  OptionState& options = TheOptions();
  options.optionText = std::string(value);
  // The longest run of number characters is parsed as a whole: "12ms" gives 12, while "1-2" is no
  // number and gives 0.
  size_t numberLength = 0;
  while (numberLength < value.size() && IsNumberChar(value[numberLength])) ++numberLength;
  double real = 0;
  if (!ParseReal(value.substr(0, numberLength), real)) real = 0;
  options.optionReal = real;
  options.optionInt = RoundToInt16(real);
  return true;
}

PathSplit SplitPath(std::string_view path) {
  host::PathParts parts = host::SplitPath(path);
  return PathSplit{parts.dir, parts.name, parts.ext};
}

}  // namespace tk
