/*
 * Feeds raw terminal bytes to ParseInput and checks the DOS key codes and mouse states that come
 * out. The result also says how many bytes were consumed; the rest is an unfinished sequence that
 * has to be offered again with more input. The second argument says that the ESC timer has run
 * out, which forces a decision on such a rest. For the mouse, the buttons held so far go in as the
 * third argument and the new set comes back in the result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_parser.h"
#include "platform/keys.h"

namespace {

using host::InputEvent;
using host::ParseInput;

// Leaves mouse events out, so a test that must rule them out has to look at the events itself.
std::vector<uint16_t> Keys(const host::ParsedInput& in) {
  std::vector<uint16_t> out;
  for (const auto& e : in.events)
    if (!e.isMouse) out.push_back(e.key);
  return out;
}

struct KeyCase {
  const char* bytes;
  uint16_t key;
};

// Each sequence must be consumed whole and give exactly one key. An extra ESC in front means Alt,
// as does the modifier digit 3. On the arrow keys a modifier is dropped, so Ctrl with Right is
// plain kRight, while function keys get a code of their own: Alt+F10 is 0x68 + 9 = 0x71 in the
// high byte, 0x7100.
TEST(KeyParser, TerminalSequencesToDosKeys) {
  // clang-format off
  const KeyCase cases[] = {
      // xterm
      {"\x1bOP", keys::kF1}, {"\x1bOQ", keys::kF2}, {"\x1bOR", keys::kF3}, {"\x1bOS", keys::kF4},
      {"\x1b[15~", keys::kF5}, {"\x1b[17~", keys::kF6}, {"\x1b[18~", keys::kF7},
      {"\x1b[19~", keys::kF8}, {"\x1b[20~", keys::kF9}, {"\x1b[21~", keys::kF10},
      {"\x1b[1;3P", keys::kAltF1}, {"\x1bO3P", keys::kAltF1}, {"\x1b\x1bOP", keys::kAltF1},
      {"\x1b[Z", keys::kShiftTab},
      {"\x1b[A", keys::kUp}, {"\x1b[B", keys::kDown}, {"\x1b[C", keys::kRight},
      {"\x1b[D", keys::kLeft}, {"\x1bOA", keys::kUp}, {"\x1bOD", keys::kLeft},
      {"\x1b[1;5C", keys::kRight},
      {"\x1b[H", keys::kHome}, {"\x1b[F", keys::kEnd}, {"\x1bOH", keys::kHome},
      {"\x1bOF", keys::kEnd},
      // VT220
      {"\x1b[11~", keys::kF1}, {"\x1b[14~", keys::kF4}, {"\x1b[2~", keys::kIns},
      {"\x1b[3~", keys::kDel}, {"\x1b[1~", keys::kHome}, {"\x1b[4~", keys::kEnd},
      {"\x1b[5~", keys::kPgUp}, {"\x1b[6~", keys::kPgDn}, {"\x1b[11;3~", keys::kAltF1},
      // rxvt
      {"\x1b[7~", keys::kHome}, {"\x1b[8~", keys::kEnd}, {"\x1b\x1b[11~", keys::kAltF1},
      // Linux console
      {"\x1b[[A", keys::kF1}, {"\x1b[[B", keys::kF2}, {"\x1b[[E", keys::kF5},
      // other modified function keys have their own DOS codes
      {"\x1b[1;2P", 0x5400}, {"\x1b[21;5~", 0x6700}, {"\x1b[21;3~", 0x7100},
      // plain keys
      {"a", 'a'}, {"\r", keys::kEnter}, {"\t", keys::kTab}, {"\x7f", keys::kBackspace},
      {"\x08", keys::kBackspace}, {"\x03", keys::kCtrlC},
      // Alt with a letter
      {"\x1bx", 0x2D00}, {"\x1bQ", 0x1000},
      // UTF-8 to CP437
      {"\xC3\xA4", 0x84}, {"\xC3\x9F", 0xE1}, {"\xC3\x9C", 0x9A},
  };
  // clang-format on
  for (const auto& c : cases) {
    std::string bytes = c.bytes;
    auto in = ParseInput(bytes, false);
    EXPECT_EQ(in.consumed, bytes.size()) << testing::PrintToString(bytes);
    EXPECT_EQ(Keys(in), std::vector<uint16_t>{c.key}) << testing::PrintToString(bytes);
  }
}

// F1-F10 as each terminal family sends them, and with Shift, Alt and Ctrl in the forms
// that carry a modifier.
struct Family {
  const char* name;
  std::vector<std::string> plain;     // F1 first
  std::vector<std::string> modified;  // "%" stands for the modifier digit
};

// The position in either list gives the function key, so both must start at F1 without gaps. The
// modified list may be shorter or empty: the second family stops at F4, as its later keys use the
// forms already in the xterm list.
const Family kFamilies[] = {
    {"xterm",
     {"\x1bOP", "\x1bOQ", "\x1bOR", "\x1bOS", "\x1b[15~", "\x1b[17~", "\x1b[18~", "\x1b[19~",
      "\x1b[20~", "\x1b[21~"},
     {"\x1b[1;%P", "\x1b[1;%Q", "\x1b[1;%R", "\x1b[1;%S", "\x1b[15;%~", "\x1b[17;%~", "\x1b[18;%~",
      "\x1b[19;%~", "\x1b[20;%~", "\x1b[21;%~"}},
    {"VT220/rxvt",
     {"\x1b[11~", "\x1b[12~", "\x1b[13~", "\x1b[14~", "\x1b[15~", "\x1b[17~", "\x1b[18~",
      "\x1b[19~", "\x1b[20~", "\x1b[21~"},
     {"\x1b[11;%~", "\x1b[12;%~", "\x1b[13;%~", "\x1b[14;%~"}},
    {"Linux console",
     {"\x1b[[A", "\x1b[[B", "\x1b[[C", "\x1b[[D", "\x1b[[E", "\x1b[17~", "\x1b[18~", "\x1b[19~",
      "\x1b[20~", "\x1b[21~"},
     {}},
    {"SS3", {"\x1bOP", "\x1bOQ", "\x1bOR", "\x1bOS"}, {"\x1bO%P", "\x1bO%Q", "\x1bO%R", "\x1bO%S"}},
};

// Function keys have their code in the high byte and zero in the low one, and the codes of F1 to
// F10 follow each other. Index 0 is F1, so plain F10 is (0x3B + 9) << 8 = 0x4400.
uint16_t FunctionKey(int firstScan, size_t index) {
  return static_cast<uint16_t>((firstScan + index) << 8);
}

void ExpectKey(const std::string& bytes, uint16_t key, const std::string& what) {
  const auto in = ParseInput(bytes, false);
  EXPECT_EQ(in.consumed, bytes.size()) << what << " " << testing::PrintToString(bytes);
  EXPECT_EQ(Keys(in), std::vector<uint16_t>{key}) << what << " " << testing::PrintToString(bytes);
}

// Each plain form is also tried with an ESC in front, which must give the same code as Alt sent as
// a modifier; both start at 0x68.
TEST(KeyParser, EveryFunctionKeyOfEveryTerminalFamily) {
  const struct {
    char digit;
    int firstScan;                                          // of F1
  } modifiers[] = {{'2', 0x54}, {'3', 0x68}, {'5', 0x5E}};  // Shift, Alt, Ctrl
  for (const Family& f : kFamilies) {
    for (size_t i = 0; i < f.plain.size(); ++i) {
      const std::string what = std::string(f.name) + " F" + std::to_string(i + 1);
      ExpectKey(f.plain[i], FunctionKey(0x3B, i), what);
      ExpectKey("\x1b" + f.plain[i], FunctionKey(0x68, i), "Alt (ESC first) " + what);
    }
    for (size_t i = 0; i < f.modified.size(); ++i) {
      for (const auto& m : modifiers) {
        std::string bytes = f.modified[i];
        // Relies on every modified form holding one "%". For Ctrl+F5 the text becomes ESC [15;5~
        // and the expected key is (0x5E + 4) << 8 = 0x6200.
        bytes[bytes.find('%')] = m.digit;
        ExpectKey(bytes, FunctionKey(m.firstScan, i),
                  std::string(f.name) + " F" + std::to_string(i + 1));
      }
    }
  }
}

// Nothing separates the keys in one read, so each sequence has to end exactly where the next
// begins. The two bytes of the UTF-8 letter become the single code 0x84.
TEST(KeyParser, SeveralKeysInOneRead) {
  auto in = ParseInput("ab\x1b[A\xC3\xA4\x1bOP\r", false);
  EXPECT_EQ(Keys(in), (std::vector<uint16_t>{'a', 'b', keys::kUp, 0x84, keys::kF1, 13}));
}

struct PrefixCase {
  const char* bytes;
  size_t consumed;  // without the timer
  std::vector<uint16_t> waiting;
  std::vector<uint16_t> flushed;  // when the ESC timer has run out
};

// Before the timer runs out, a prefix that could still grow into a sequence yields no key and is
// not consumed. Afterwards all bytes are consumed and ESC and the characters behind it come out as
// separate keys. With three ESCs the first can no longer be an Alt prefix, so it is delivered at
// once and the other two wait.
TEST(KeyParser, UnfinishedSequencesWaitForTheEscTimer) {
  const PrefixCase cases[] = {
      {"\x1b", 0, {}, {keys::kEsc}},
      {"\x1b[", 0, {}, {keys::kEsc, '['}},
      {"\x1bO", 0, {}, {keys::kEsc, 'O'}},
      {"\x1b[1", 0, {}, {keys::kEsc, '[', '1'}},
      {"\x1b[[", 0, {}, {keys::kEsc, '[', '['}},
      {"\x1b\x1b", 0, {}, {keys::kEsc, keys::kEsc}},
      {"\x1b\x1b\x1b", 1, {keys::kEsc}, {keys::kEsc, keys::kEsc, keys::kEsc}},
      {"a\x1b", 1, {'a'}, {'a', keys::kEsc}},
      {"\xC3", 0, {}, {}},  // half a character is dropped, not guessed
  };
  for (const auto& c : cases) {
    std::string bytes = c.bytes;
    auto waiting = ParseInput(bytes, false);
    EXPECT_EQ(waiting.consumed, c.consumed) << testing::PrintToString(bytes);
    EXPECT_EQ(Keys(waiting), c.waiting) << testing::PrintToString(bytes);
    auto flushed = ParseInput(bytes, true);
    EXPECT_EQ(flushed.consumed, bytes.size()) << testing::PrintToString(bytes);
    EXPECT_EQ(Keys(flushed), c.flushed) << testing::PrintToString(bytes);
  }
}

// Neither Enter nor a non-ASCII character continues a sequence here, so ESC is delivered without
// waiting for the timer. ESC with a letter such as x is Alt instead.
TEST(KeyParser, EscFollowedByOtherInputIsEsc) {
  EXPECT_EQ(Keys(ParseInput("\x1b\r", false)), (std::vector<uint16_t>{keys::kEsc, 13}));
  EXPECT_EQ(Keys(ParseInput("\x1b\xC3\xA4", false)), (std::vector<uint16_t>{keys::kEsc, 0x84}));
}

// Complete but unknown sequences are swallowed whole, so that their tail does not show up as typed
// characters. The single bytes are not valid UTF-8, and the last case is the euro sign, which is
// valid but has no place in CP437.
TEST(KeyParser, UnknownAndInvalidInputIsDropped) {
  const char* cases[] = {"\x1b[99~", "\x1b[?1;2c", "\x1bOz", "\xFF", "\x80", "\xE2\x82\xAC"};
  for (const char* bytes : cases) {
    auto in = ParseInput(bytes, false);
    EXPECT_EQ(in.consumed, std::string(bytes).size()) << testing::PrintToString(bytes);
    EXPECT_TRUE(in.events.empty()) << testing::PrintToString(bytes);
  }
  // A runaway sequence does not hold input back forever.
  std::string runaway = "\x1b[" + std::string(40, '1');
  // These 42 bytes have no final character. The short form ESC [1 waits with nothing consumed, so
  // the parser must give up at some length.
  EXPECT_GT(ParseInput(runaway, false).consumed, 0u);
}

// The held buttons are given because a report names just the button that changed, and the state
// has to hold all that are down.
struct MouseCase {
  const char* bytes;
  uint8_t held;
  host::MouseState state;
  uint8_t heldAfter;
};

// Reports count character cells from 1, and a cell is 8 pixels each way: column 10, row 5 gives
// (10 - 1) * 8 = 72 and (5 - 1) * 8 = 32. A closing M is a press and m a release; adding 32 to the
// button marks motion. The X10 form sends each number as a byte with 32 added, so "*" (42) is
// column 10. Its button value 3 is a release that names no button, and so all are cleared.
TEST(KeyParser, MouseReportsInPixels) {
  const MouseCase cases[] = {
      {"\x1b[<0;1;1M", 0, {host::kMouseLeft, 0, 0}, host::kMouseLeft},
      {"\x1b[<0;10;5M", 0, {host::kMouseLeft, 72, 32}, host::kMouseLeft},
      {"\x1b[<0;10;5m", host::kMouseLeft, {0, 72, 32}, 0},
      {"\x1b[<2;80;25M", 0, {host::kMouseRight, 632, 192}, host::kMouseRight},
      {"\x1b[<1;3;3M",
       host::kMouseLeft,
       {host::kMouseLeft | host::kMouseMiddle, 16, 16},
       host::kMouseLeft | host::kMouseMiddle},
      {"\x1b[<32;4;2M", host::kMouseLeft, {host::kMouseLeft, 24, 8}, host::kMouseLeft},  // drag
      {"\x1b[<2;4;2m",
       host::kMouseLeft | host::kMouseRight,
       {host::kMouseLeft, 24, 8},
       host::kMouseLeft},
      // X10 form, for terminals without SGR reports
      {"\x1b[M !!", 0, {host::kMouseLeft, 0, 0}, host::kMouseLeft},
      {"\x1b[M#*%", host::kMouseLeft, {0, 72, 32}, 0},
  };
  for (const auto& c : cases) {
    auto in = ParseInput(c.bytes, false, c.held);
    ASSERT_EQ(in.events.size(), 1u) << testing::PrintToString(std::string(c.bytes));
    EXPECT_TRUE(in.events[0].isMouse);
    EXPECT_EQ(in.events[0].mouse, c.state) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(in.buttons, c.heldAfter);
  }
}

// The wheel report is consumed whole, all 10 bytes, but makes no event. In the second input "x" is
// delivered and the unfinished report stays for the next read.
TEST(KeyParser, WheelIsIgnoredAndHalfReportsWait) {
  auto wheel = ParseInput("\x1b[<64;5;5M", false);
  EXPECT_TRUE(wheel.events.empty());
  EXPECT_EQ(wheel.consumed, 10u);
  auto half = ParseInput("x\x1b[<0;12", false);
  EXPECT_EQ(half.consumed, 1u);
  EXPECT_EQ(Keys(half), std::vector<uint16_t>{'x'});
}

}  // namespace
