/*
 * Parses a text in one pass by recursive descent: ParseJson starts ReadValue, which looks at one
 * character and hands over to the array, object, string or number function, and the first two come
 * back to ReadValue for what they contain. All share one Reader, whose position only moves
 * forward. A false from any of them ends the whole parse, and ParseJson then drops the partly
 * filled value.
 */
#include "fleet/json_reader.h"

#include <cstdlib>

#include "platform/cp437.h"

namespace fleet {
namespace {

struct Reader {
  std::string_view text;
  // Stays at or below text.size(); Word relies on that, since substr throws for a start beyond the
  // end.
  size_t at = 0;

  void SkipBlanks() {
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
      ++at;
  }
  bool Take(char c) {
    SkipBlanks();
    if (at < text.size() && text[at] == c) {
      ++at;
      return true;
    }
    return false;
  }
  bool Word(std::string_view word) {
    if (text.substr(at, word.size()) != word) return false;
    at += word.size();
    return true;
  }
};

bool ReadHex4(Reader& r, unsigned& code) {
  if (r.at + 4 > r.text.size()) return false;
  code = 0;
  for (int i = 0; i < 4; ++i) {
    const char c = r.text[r.at++];
    code <<= 4;
    if (c >= '0' && c <= '9')
      code |= static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      code |= static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      code |= static_cast<unsigned>(c - 'A' + 10);
    else
      return false;
  }
  return true;
}

bool ReadEscape(Reader& r, std::string& out) {
  if (r.at >= r.text.size()) return false;
  const char c = r.text[r.at++];
  // The two strings pair up by index: "n" is at 5 in kFrom, and kTo has the line feed at 5. "u" is
  // in neither and goes on to the four hex digits.
  static constexpr std::string_view kFrom = "\"\\/bfnrt";
  static constexpr std::string_view kTo = "\"\\/\b\f\n\r\t";
  if (const size_t i = kFrom.find(c); i != std::string_view::npos) {
    out += kTo[i];
    return true;
  }
  unsigned code = 0;
  if (c != 'u' || !ReadHex4(r, code)) return false;
  // A surrogate half has no character of its own here: it shows as "?".
  host::AppendUtf8(out, code >= 0xD800 && code <= 0xDFFF ? U'?' : static_cast<char32_t>(code));
  return true;
}

bool ReadString(Reader& r, std::string& out) {
  if (!r.Take('"')) return false;
  while (r.at < r.text.size()) {
    const char c = r.text[r.at++];
    if (c == '"') return true;
    // Raw control characters are refused. Without the cast, bytes of UTF-8 from 0x80 up would be
    // negative where char is signed, and be refused too.
    if (static_cast<unsigned char>(c) < 0x20) return false;
    if (c != '\\')
      out += c;
    else if (!ReadEscape(r, out))
      return false;
  }
  return false;
}

bool ReadNumber(Reader& r, double& number) {
  const size_t start = r.at;
  while (r.at < r.text.size() &&
         std::string_view("+-0123456789.eE").find(r.text[r.at]) != std::string_view::npos)
    ++r.at;
  if (r.at == start) return false;
  // strtod needs a terminating zero, which a string_view does not promise, hence the copy.
  const std::string digits(r.text.substr(start, r.at - start));
  char* end = nullptr;
  number = std::strtod(digits.c_str(), &end);
  // The loop above only gathers characters; strtod must use up all of them, so "1-2" fails because
  // it stops after the 1.
  return end == digits.c_str() + digits.size();
}

bool ReadValue(Reader& r, JsonValue& value, int depth);

bool ReadArray(Reader& r, JsonValue& value, int depth) {
  value.kind = JsonValue::Kind::Array;
  // The empty array is settled here, because after a comma a value must follow: "[1,]" fails in
  // ReadValue at the bracket.
  if (r.Take(']')) return true;
  do {
    value.items.emplace_back();
    if (!ReadValue(r, value.items.back(), depth + 1)) return false;
  } while (r.Take(','));
  return r.Take(']');
}

bool ReadObject(Reader& r, JsonValue& value, int depth) {
  value.kind = JsonValue::Kind::Object;
  if (r.Take('}')) return true;
  do {
    std::string name;
    JsonValue member;
    r.SkipBlanks();
    if (!ReadString(r, name) || !r.Take(':') || !ReadValue(r, member, depth + 1)) return false;
    // A repeated name is still parsed, to move the reader past its value, but not stored:
    // {"a":1,"a":2} keeps 1.
    if (!value.Member(name)) value.members.push_back({std::move(name), std::move(member)});
  } while (r.Take(','));
  return r.Take('}');
}

bool ReadValue(Reader& r, JsonValue& value, int depth) {
  // Bounds the recursion, and with it the stack. The outermost value has depth 0, so one at depth
  // 16 is still read and one at 17 fails the text.
  if (depth > kMaxJsonDepth) return false;
  r.SkipBlanks();
  if (r.at >= r.text.size()) return false;
  const char c = r.text[r.at];
  if (c == '{') return ++r.at, ReadObject(r, value, depth);
  if (c == '[') return ++r.at, ReadArray(r, value, depth);
  if (c == '"') {
    value.kind = JsonValue::Kind::String;
    return ReadString(r, value.text);
  }
  if (r.Word("null")) return true;
  if (r.Word("true") || r.Word("false")) {
    value.kind = JsonValue::Kind::Bool;
    // Looks back at the last four characters taken: "true" after true, "alse" after false.
    value.flag = r.text.substr(r.at - 4, 4) == "true";
    return true;
  }
  value.kind = JsonValue::Kind::Number;
  return ReadNumber(r, value.number);
}

}  // namespace

const JsonValue* JsonValue::Member(std::string_view name) const {
  for (const auto& [key, member] : members)
    if (key == name) return &member;
  return nullptr;
}

std::optional<std::string> JsonValue::StringMember(std::string_view name) const {
  const JsonValue* member = Member(name);
  if (!member || member->kind != Kind::String) return std::nullopt;
  return member->text;
}

std::optional<double> JsonValue::NumberMember(std::string_view name) const {
  const JsonValue* member = Member(name);
  if (!member || member->kind != Kind::Number) return std::nullopt;
  return member->number;
}

std::optional<JsonValue> ParseJson(std::string_view text) {
  Reader r{text};
  JsonValue value;
  if (!ReadValue(r, value, 0)) return std::nullopt;
  r.SkipBlanks();
  if (r.at != text.size()) return std::nullopt;
  return value;
}

}  // namespace fleet
