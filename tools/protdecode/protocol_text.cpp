#include "tools/protdecode/protocol_text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <utility>

namespace protdecode {

namespace {

// How many characters from `at` on are the hex pair (0, 1 or 2); the byte when 2.
int ReadPair(std::string_view text, size_t at, uint8_t& byte) {
  const char* first = text.data() + at;
  const char* end = first + std::min<size_t>(2, text.size() - at);
  unsigned value = 0;
  // For an unsigned value from_chars takes no blank, sign or 0x prefix, so "0x" counts as one
  // digit. The range ends after two characters, which keeps the value within a byte.
  const auto result = std::from_chars(first, end, value, 16);
  if (result.ec != std::errc()) return 0;
  byte = static_cast<uint8_t>(value);
  return static_cast<int>(result.ptr - first);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string CharText(char c) {
  const auto byte = static_cast<unsigned char>(c);
  char text[32];
  if (byte >= 0x21 && byte < 0x7F) {
    std::snprintf(text, sizeof text, "'%c'", c);
  } else {
    std::snprintf(text, sizeof text, "byte 0x%02X", byte);
  }
  return text;
}

struct LineResult {
  int pairs = 0;
  bool cutPair = false;  // ends in a single digit
  std::string damage;    // empty when the line is sound
};

// One line without its line end: hex pairs separated by single blanks, blanks at its end.
LineResult ReadLine(std::string_view line, std::vector<uint8_t>& out) {
  LineResult r;
  size_t pos = 0;
  while (pos < line.size()) {
    uint8_t byte = 0;
    const int digits = ReadPair(line, pos, byte);
    if (digits == 0) {
      if (r.pairs > 0 && IsBlank(line[pos])) {
        // Blanks may trail the last pair; anything after them is damage.
        while (pos < line.size() && IsBlank(line[pos])) ++pos;
        if (pos == line.size()) break;
      }
      r.damage = CharText(line[pos]) + " at column " + std::to_string(pos + 1);
      return r;
    }
    if (digits == 1) {
      if (pos + 1 == line.size()) {
        r.cutPair = true;
        return r;
      }
      r.damage = CharText(line[pos + 1]) + " at column " + std::to_string(pos + 2);
      return r;
    }
    if (r.pairs == kPairsPerLine) {
      r.damage = "more than 16 hex pairs";
      return r;
    }
    out.push_back(byte);
    ++r.pairs;
    pos += 2;
    if (pos < line.size() && line[pos] == ' ')
      ++pos;
    else if (pos < line.size()) {
      r.damage = CharText(line[pos]) + " at column " + std::to_string(pos + 1);
      return r;
    }
  }
  return r;
}

bool OnlyLineEnds(std::string_view rest) {
  for (char c : rest) {
    if (c != '\r' && c != '\n' && !IsBlank(c)) return false;
  }
  return true;
}

}  // namespace

void ProtocolTextReader::SetDamage(size_t line, std::string damage) {
  damageLine_ = line;
  damage_ = std::move(damage);
}

// A line with more than line ends and blanks: what came before it was no end.
void ProtocolTextReader::ContentLine(std::string_view line, bool last, std::vector<uint8_t>& out) {
  if (shortLine_ != 0) return SetDamage(shortLine_, shortDamage_);
  if (blankLine_ != 0) {
    // No end after all: the blank line is damage, at its first character or as empty.
    std::vector<uint8_t> none;
    const LineResult r = ReadLine(blankStart_, none);
    return SetDamage(blankLine_, r.damage.empty() ? "0 hex pairs instead of 16" : r.damage);
  }
  const LineResult r = ReadLine(line, out);
  if (!r.damage.empty()) return SetDamage(lineNumber_, r.damage);
  if (last) return;
  if (r.cutPair) {
    shortLine_ = lineNumber_;
    shortDamage_ = "a hex pair cut short";
  } else if (r.pairs < kPairsPerLine) {
    shortLine_ = lineNumber_;
    shortDamage_ = std::to_string(r.pairs) + " hex pairs instead of 16";
  }
}

void ProtocolTextReader::CompleteLine(std::string_view line, std::vector<uint8_t>& out) {
  // Lines of only line ends and blanks after the first may be the file's end.
  if (lineNumber_ > 1 && OnlyLineEnds(line)) {
    if (blankLine_ == 0) {
      blankLine_ = lineNumber_;
      blankStart_ = line.substr(0, 1);
    }
    return;
  }
  ContentLine(line, false, out);
}

// A line longer than any protocol file's is not held to its end: read as far as it goes,
// and damage there if nothing before it was.
bool ProtocolTextReader::TooLong(std::vector<uint8_t>& out) {
  line_.resize(kMaxLineLength + 1);  // the same wherever the pieces of the file end
  CompleteLine(line_, out);
  if (damageLine_ == 0)
    SetDamage(lineNumber_, "a line longer than " + std::to_string(kMaxLineLength) + " characters");
  line_.clear();
  return false;
}

bool ProtocolTextReader::Feed(std::string_view text, std::vector<uint8_t>& out) {
  while (damageLine_ == 0 && !text.empty()) {
    if (line_.empty()) ++lineNumber_;
    const size_t newline = text.find('\n');
    line_.append(text.substr(0, newline));
    if (line_.size() > kMaxLineLength) return TooLong(out);
    if (newline == std::string_view::npos) break;
    text.remove_prefix(newline + 1);
    std::string_view line = line_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    CompleteLine(line, out);
    line_.clear();
  }
  return damageLine_ == 0;
}

void ProtocolTextReader::Finish(std::vector<uint8_t>& out) {
  if (damageLine_ != 0 || line_.empty()) return;
  if (lineNumber_ > 1 && OnlyLineEnds(line_)) return;
  ContentLine(line_, true, out);
  line_.clear();
}

Capture ReadProtocolText(std::string_view text) {
  Capture capture;
  capture.text = true;
  ProtocolTextReader reader;
  if (reader.Feed(text, capture.bytes)) reader.Finish(capture.bytes);
  capture.damageLine = reader.DamageLine();
  capture.damage = reader.Damage();
  return capture;
}

bool LooksLikeProtocolText(std::string_view content) {
  // Three characters decide, so damage further on cannot turn a text file into a capture.
  uint8_t byte = 0;
  if (content.empty() || ReadPair(content, 0, byte) != 2) return false;
  return content.size() == 2 || content[2] == ' ' || content[2] == '\r' || content[2] == '\n';
}

Capture ReadCapture(std::string_view content, InputForm form) {
  const bool text = form == InputForm::Text ||
                    (form == InputForm::Detect && LooksLikeProtocolText(content));
  if (text) return ReadProtocolText(content);
  Capture capture;
  capture.bytes.assign(content.begin(), content.end());
  return capture;
}

}  // namespace protdecode
