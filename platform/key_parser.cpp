/*
 * Turns a buffer of terminal bytes into key and mouse events by cutting one step at a time off its
 * front. ParseInput sends a step starting with ESC through EscapeStep, which picks the CSI, SS3,
 * Alt or double-ESC reading, and gives any other byte but NUL to CharStep. Each reader returns a
 * Step that says whether it finished, needs more bytes or found no sequence, and only ParseInput
 * decides what an unfinished or failed one becomes. The mouse buttons held pass through the
 * readers by reference, because a report changes them and the next one builds on them.
 */
#include "platform/key_parser.h"

#include <cctype>
#include <map>
#include <string>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace host {
namespace {

// Limit for a CSI sequence that has no final byte yet: beyond it the parser stops waiting and
// takes the ESC as a key.
constexpr size_t kMaxSequence = 32;

// Sequences after ESC, as xterm, VT220, rxvt and the Linux console send them.
const std::map<std::string, uint16_t, std::less<>>& SequenceTable() {
  // clang-format off
  static const std::map<std::string, uint16_t, std::less<>> table = {
      // xterm
      {"OP", keys::kF1}, {"OQ", keys::kF2}, {"OR", keys::kF3}, {"OS", keys::kF4},
      {"[A", keys::kUp}, {"[B", keys::kDown}, {"[C", keys::kRight}, {"[D", keys::kLeft},
      {"OA", keys::kUp}, {"OB", keys::kDown}, {"OC", keys::kRight}, {"OD", keys::kLeft},
      {"[H", keys::kHome}, {"[F", keys::kEnd}, {"OH", keys::kHome}, {"OF", keys::kEnd},
      {"[Z", keys::kShiftTab},
      // xterm with modifiers: ESC [ 1 ; m P .. S
      {"[P", keys::kF1}, {"[Q", keys::kF2}, {"[R", keys::kF3}, {"[S", keys::kF4},
      // VT220 and rxvt
      {"[11~", keys::kF1}, {"[12~", keys::kF2}, {"[13~", keys::kF3}, {"[14~", keys::kF4},
      {"[15~", keys::kF5}, {"[17~", keys::kF6}, {"[18~", keys::kF7}, {"[19~", keys::kF8},
      {"[20~", keys::kF9}, {"[21~", keys::kF10},
      {"[1~", keys::kHome}, {"[2~", keys::kIns}, {"[3~", keys::kDel}, {"[4~", keys::kEnd},
      {"[5~", keys::kPgUp}, {"[6~", keys::kPgDn}, {"[7~", keys::kHome}, {"[8~", keys::kEnd},
      // Linux console
      {"[[A", keys::kF1}, {"[[B", keys::kF2}, {"[[C", keys::kF3}, {"[[D", keys::kF4},
      {"[[E", keys::kF5},
  };
  // clang-format on
  return table;
}

// Relies on F1 to F10 having consecutive scan codes, 0x3B to 0x44.
bool IsFunctionKey(uint16_t key) { return key >= keys::kF1 && key <= keys::kF10; }

// Shift, Ctrl and Alt with F1-F10 have their own DOS scan codes; other keys keep theirs.
uint16_t WithModifier(uint16_t key, int modifier) {
  // Modifier 0 (none sent) and 1 (no key held) both leave the key alone. A key already turned into
  // its Alt, Ctrl or Shift code is outside F1-F10, so a second pass does not change it.
  if (!IsFunctionKey(key) || modifier < 2) return key;
  int bits = modifier - 1;  // xterm: 1 shift, 2 alt, 4 ctrl
  int index = (key >> 8) - 0x3B;
  // Alt wins over Ctrl, and Ctrl over Shift. Ctrl-F1 arrives as modifier 5: bits 4, index 0,
  // result 0x5E00.
  if (bits & 2) return static_cast<uint16_t>((0x68 + index) << 8);
  if (bits & 4) return static_cast<uint16_t>((0x5E + index) << 8);
  if (bits & 1) return static_cast<uint16_t>((0x54 + index) << 8);
  return key;
}

// Scan codes run on along a keyboard row, so the place in the row is added to the row's first
// code: 'w' is at 1 in the first row, giving 0x1100. Upper case gives the same code; 0 means the
// character has no Alt code here.
uint16_t AltOfChar(uint8_t ch) {
  static const std::string rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm", "1234567890-="};
  static const int starts[] = {0x10, 0x1E, 0x2C, 0x78};
  char lower = static_cast<char>(std::tolower(ch));
  for (int r = 0; r < 4; ++r) {
    size_t at = rows[r].find(lower);
    if (at != std::string::npos) return static_cast<uint16_t>((starts[r] + at) << 8);
  }
  return 0;
}

enum class Status { Done, Incomplete, NotASequence };

// Done with no events means the bytes are swallowed. The length counts only when the status is
// Done.
struct Step {
  Status status = Status::NotASequence;
  size_t length = 0;  // bytes of the sequence, ESC included
  std::vector<InputEvent> events;
};

Step Incomplete() { return Step{Status::Incomplete, 0, {}}; }
Step NoSequence() { return Step{Status::NotASequence, 0, {}}; }

// Key 0 uses up the bytes without producing an event.
Step KeyStep(size_t length, uint16_t key) {
  Step s{Status::Done, length, {}};
  if (key) s.events.push_back({false, key, {}});
  return s;
}

// Reports count cells from 1, the mouse state in steps of 8 from 0: column 10 becomes 72. Values
// below 1 are held at 0.
MouseState MouseAt(uint8_t buttons, int col, int row) {
  return {buttons, (col < 1 ? 0 : col - 1) * 8, (row < 1 ? 0 : row - 1) * 8};
}

// Button code of an xterm report to our button bit; 0 for none (release in X10 form).
uint8_t ButtonBit(int code) {
  switch (code & 3) {
    case 0: return kMouseLeft;
    case 1: return kMouseMiddle;
    case 2: return kMouseRight;
    default: return 0;
  }
}

Step MouseStep(size_t length, int code, int col, int row, bool release, uint8_t& buttons) {
  Step s{Status::Done, length, {}};
  if (code & 64) return s;  // wheel
  uint8_t bit = ButtonBit(code);
  if (release) {
    // An X10 release does not name its button, so all of them are let go; an SGR release clears
    // just its own.
    buttons = bit ? static_cast<uint8_t>(buttons & ~bit) : 0;
  } else if (bit) {
    buttons |= bit;
  }
  s.events.push_back({true, 0, MouseAt(buttons, col, row)});
  return s;
}

// Splits "a;b;c" into numbers; empty fields count as 0 (a default).
std::vector<int> Params(std::string_view text) {
  // Starts with one field, so callers may read the first number even when the text is empty.
  std::vector<int> out{0};
  for (char c : text) {
    if (c == ';') {
      out.push_back(0);
    } else if (c >= '0' && c <= '9') {
      // The cap is applied at every digit, which keeps a long run of digits from overflowing int.
      out.back() = std::min(out.back() * 10 + (c - '0'), 100000);
    }
  }
  return out;
}

Step CsiStep(std::string_view in, uint8_t& buttons) {
  // in starts with ESC '['.
  if (in.size() < 3) return Incomplete();
  // Must come before the general scan, where the second '[' would itself count as the final byte
  // and leave the letter behind as typed text. The same holds for 'M' below.
  if (in[2] == '[') {  // Linux console F1-F5
    if (in.size() < 4) return Incomplete();
    auto it = SequenceTable().find(in.substr(1, 3));
    return KeyStep(4, it == SequenceTable().end() ? 0 : it->second);
  }
  if (in[2] == 'M') {  // X10 mouse report: three bytes follow
    if (in.size() < 6) return Incomplete();
    // X10 adds 32 to each value to keep it printable: '!' (33) as a column means 1.
    int code = static_cast<uint8_t>(in[3]) - 32;
    return MouseStep(6, code, static_cast<uint8_t>(in[4]) - 32, static_cast<uint8_t>(in[5]) - 32,
                     (code & 3) == 3, buttons);
  }
  size_t i = 2;
  while (i < in.size() && static_cast<uint8_t>(in[i]) >= 0x20 &&
         static_cast<uint8_t>(in[i]) <= 0x3F)
    ++i;
  if (i >= in.size()) return in.size() > kMaxSequence ? NoSequence() : Incomplete();
  uint8_t final = static_cast<uint8_t>(in[i]);
  // A control or non-ASCII byte broke into the sequence.
  if (final < 0x40 || final > 0x7E) return NoSequence();
  size_t length = i + 1;
  std::string_view params = in.substr(2, i - 2);
  if (!params.empty() && params[0] == '<') {  // SGR mouse report
    std::vector<int> p = Params(params.substr(1));
    if ((final != 'M' && final != 'm') || p.size() < 3) return KeyStep(length, 0);
    // Movement with no button down, such as code 35: the position is reported and the held buttons
    // stay as they were.
    if ((p[0] & 32) && final == 'M' && (p[0] & 3) == 3)
      return {Status::Done, length, {{true, 0, MouseAt(buttons, p[1], p[2])}}};
    // Bit 32 marks a drag; without it the code reads as a press of a button that is already held.
    return MouseStep(length, p[0] & ~32, p[1], p[2], final == 'm', buttons);
  }
  std::vector<int> p = Params(params);
  int modifier = p.size() >= 2 ? p[1] : 0;
  std::string base = "[";
  // The leading 1 of "[1;5P" only makes room for the modifier, so it is dropped to find "[P".
  // Before '~' the number names the key and stays: "[15;2~" looks up "[15~", then Shift makes F5
  // 0x5800.
  if (final == '~' || p[0] > 1) base += std::to_string(p[0]);
  base += static_cast<char>(final);
  auto it = SequenceTable().find(base);
  if (it == SequenceTable().end()) return KeyStep(length, 0);  // unknown: swallowed
  return KeyStep(length, WithModifier(it->second, modifier));
}

Step Ss3Step(std::string_view in) {
  // in starts with ESC 'O'; old xterms put a modifier digit before the final byte.
  if (in.size() < 3) return Incomplete();
  size_t at = 2;
  int modifier = 0;
  if (in[2] >= '1' && in[2] <= '9') {
    if (in.size() < 4) return Incomplete();
    modifier = in[2] - '0';
    at = 3;
  }
  std::string base = "O";
  base += in[at];
  auto it = SequenceTable().find(base);
  return KeyStep(at + 1, it == SequenceTable().end() ? 0 : WithModifier(it->second, modifier));
}

Step EscapeStep(std::string_view in, uint8_t& buttons, bool allowMeta = true);

// ESC before a whole sequence: the terminal's way of sending Alt with that key.
Step MetaStep(std::string_view in, uint8_t& buttons) {
  // Passing false limits the nesting to one extra ESC.
  Step inner = EscapeStep(in.substr(1), buttons, false);
  if (inner.status != Status::Done) return inner;
  inner.length += 1;
  for (auto& e : inner.events)
    if (!e.isMouse) e.key = WithModifier(e.key, 3);
  return inner;
}

Step EscapeStep(std::string_view in, uint8_t& buttons, bool allowMeta) {
  if (in.size() < 2) return Incomplete();
  uint8_t next = static_cast<uint8_t>(in[1]);
  if (next == '[') return CsiStep(in, buttons);
  if (next == 'O') return Ss3Step(in);
  if (next == 0x1B) {
    if (!allowMeta) return NoSequence();
    Step meta = MetaStep(in, buttons);
    return meta.status == Status::Done && meta.length > 2 ? meta
           : meta.status == Status::Incomplete            ? meta
                                                          : NoSequence();
  }
  if (next > 0x20 && next < 0x7F) {
    uint16_t alt = AltOfChar(next);
    if (alt) return KeyStep(2, alt);
  }
  return NoSequence();
}

// One character key at the front (not ESC): CP437 code from UTF-8, DEL as backspace.
Step CharStep(std::string_view in, bool flush) {
  uint8_t b = static_cast<uint8_t>(in[0]);
  if (b == 0x7F) return KeyStep(1, keys::kBackspace);
  if (b < 0x80) return KeyStep(1, b);
  Utf8Step u = DecodeUtf8(in);
  // At a flush the cut-off character is dropped, since its missing bytes are not coming.
  if (u.status == Utf8Step::Incomplete) return flush ? KeyStep(in.size(), 0) : Incomplete();
  if (u.status == Utf8Step::Invalid) return KeyStep(u.length, 0);
  int code = UnicodeToCp437(u.cp);
  return KeyStep(u.length, code > 0 ? static_cast<uint16_t>(code) : 0);
}

}  // namespace

ParsedInput ParseInput(std::string_view bytes, bool flush, uint8_t buttonsHeld) {
  ParsedInput out;
  out.buttons = buttonsHeld;
  size_t pos = 0;
  while (pos < bytes.size()) {
    std::string_view rest = bytes.substr(pos);
    Step step;
    if (rest[0] == 0x1B) {
      // Works on a copy, so that only a finished sequence changes the held buttons.
      uint8_t buttons = out.buttons;
      step = EscapeStep(rest, buttons);
      if (step.status == Status::Incomplete && flush) step.status = Status::NotASequence;
      if (step.status == Status::Done) out.buttons = buttons;
      // Uses up the ESC alone; the bytes after it are parsed afresh. A flushed "ESC [" gives Esc,
      // then '['.
      if (step.status == Status::NotASequence) step = KeyStep(1, keys::kEsc);
    } else if (rest[0] == 0) {
      step = KeyStep(1, 0);  // Ctrl-Space has no DOS character
    } else {
      step = CharStep(rest, flush);
    }
    if (step.status == Status::Incomplete) break;
    out.events.insert(out.events.end(), step.events.begin(), step.events.end());
    // Every finished step must be at least one byte long, or this loop would not end.
    pos += step.length;
  }
  out.consumed = pos;
  return out;
}

}  // namespace host
