#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A small reader of the JSON the publishing monitors send (report, status, event): objects,
// arrays, strings, numbers, true, false and null. Text from the broker is outside input: a
// fault gives nothing, never a crash, and nesting is bounded.
namespace fleet {

struct JsonMember;

struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool flag = false;
  double number = 0;
  std::string text;  // UTF-8 as sent
  std::vector<JsonValue> items;
  // Members in the order sent; a repeated name keeps its first value.
  std::vector<JsonMember> members;

  const JsonValue* Member(std::string_view name) const;
  // The member's string or number; nothing when missing or of another kind.
  std::optional<std::string> StringMember(std::string_view name) const;
  std::optional<double> NumberMember(std::string_view name) const;
};

struct JsonMember {
  std::string name;
  JsonValue value;
};

constexpr int kMaxJsonDepth = 16;

// The whole text as one value; nothing when it is no JSON (trailing text included).
std::optional<JsonValue> ParseJson(std::string_view text);

}  // namespace fleet
