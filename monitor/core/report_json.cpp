/*
 * Builds one line of JSON by appending to a single string. ReportJsonLine writes the head members,
 * then a nested object of numbers. Names go through JsonString, which turns CP437 bytes into
 * escaped UTF-8, while head values are inserted as they stand and so must already be valid JSON.
 */
#include "monitor/core/report_json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/cp437.h"

namespace mon {

namespace {

void AppendEscaped(std::string& out, char32_t cp) {
  switch (cp) {
    case U'"': out += "\\\""; return;
    case U'\\': out += "\\\\"; return;
    case U'\n': out += "\\n"; return;
    case U'\r': out += "\\r"; return;
    case U'\t': out += "\\t"; return;
    default: break;
  }
  if (cp < 0x20) {
    char code[8];
    std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(cp));
    out += code;
    return;
  }
  host::AppendUtf8(out, cp);
}

void AppendMember(std::string& out, std::string_view name, std::string_view json) {
  out += JsonString(name);
  out += ": ";
  out += json;
}

}  // namespace

// Control bytes are escaped as themselves: a tag name with 0x01 is a name, not a glyph.
std::string JsonString(std::string_view cp437) {
  std::string out = "\"";
  for (char c : cp437) {
    auto byte = static_cast<uint8_t>(c);
    AppendEscaped(out, byte < 0x20 ? char32_t{byte} : host::Cp437ToUnicode(byte));
  }
  out += '"';
  return out;
}

std::string JsonNumber(double value) {
  if (!std::isfinite(value)) return "null";
  if (value == 0) return "0";  // also -0, which JSON readers may not keep
  char text[32];
  // to_chars writes no terminator, so the string is cut at result.ptr. The shortest form of a
  // double needs at most 24 characters.
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string ReportJsonLine(const JsonReport& report) {
  std::string out = "{";
  for (const auto& [name, json] : report.head) {
    AppendMember(out, name, json);
    out += ", ";
  }
  out += "\"values\": {";
  bool first = true;
  for (const auto& [name, value] : report.values) {
    if (!first) out += ", ";
    first = false;
    AppendMember(out, name, JsonNumber(value));
  }
  out += "}}";
  return out;
}

}  // namespace mon
