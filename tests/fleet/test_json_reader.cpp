// The reader of the monitors' JSON: what the broker brings is outside input.
#include <gtest/gtest.h>

#include <string>

#include "fleet/json_reader.h"

namespace {

using fleet::JsonValue;
using fleet::ParseJson;

// The report mixes the value kinds a member can have: text, whole number, fraction, exponent form
// and null. The values member is an object of its own and is read through the pointer that Member
// returns.
TEST(JsonReader, ReadsAReportAsTheMonitorWritesIt) {
  const auto v = ParseJson(
      R"({"time": "2027-01-01T22:54:22+00:00", "port": "COM1", "profile": "VKR", "seq": 17,)"
      R"( "raw": "AIAA", "values": {"U_BATT": 144.81, "I_BATT": -12.5e0, "X": null}})");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->StringMember("profile"), "VKR");
  EXPECT_EQ(v->NumberMember("seq"), 17);
  const JsonValue* values = v->Member("values");
  ASSERT_TRUE(values);
  EXPECT_EQ(values->NumberMember("U_BATT"), 144.81);
  EXPECT_EQ(values->NumberMember("I_BATT"), -12.5);
  ASSERT_TRUE(values->Member("X"));
  EXPECT_EQ(values->Member("X")->kind, JsonValue::Kind::Null);
  // A null member is present but has no number, so it is told from a missing one through Member
  // and kind.
  EXPECT_FALSE(values->NumberMember("X"));
}

struct TextCase {
  const char* json;
  const char* text;
};

// Each case is a whole document made of one string, so the decoded text sits in the root value
// itself.
class JsonStrings : public testing::TestWithParam<TextCase> {};

TEST_P(JsonStrings, EscapesBecomeTheirCharacters) {
  const auto v = ParseJson(GetParam().json);
  ASSERT_TRUE(v) << GetParam().json;
  EXPECT_EQ(v->text, GetParam().text);
}

// U+00E4 becomes the two UTF-8 bytes C3 A4. The expected literal is split before the A, since a
// hex escape in C++ would take that letter as another digit. A lone surrogate half has no
// character and becomes a question mark.
INSTANTIATE_TEST_SUITE_P(Json, JsonStrings,
                         testing::Values(TextCase{R"("a\"b\\c\/d")", "a\"b\\c/d"},
                                         TextCase{R"("\n\t\r\b\f")", "\n\t\r\b\f"},
                                         TextCase{R"("\u00e4\u0041")",
                                                  "\xC3\xA4"
                                                  "A"},
                                         TextCase{R"("\ud800")", "?"}));

class JsonFaults : public testing::TestWithParam<const char*> {};

TEST_P(JsonFaults, AreNoValue) { EXPECT_FALSE(ParseJson(GetParam())) << GetParam(); }

// The tab case holds a real tab byte, because C++ resolves that escape first; JSON allows no raw
// control character inside a string.
INSTANTIATE_TEST_SUITE_P(Json, JsonFaults,
                         testing::Values("", "{", "{\"a\": }", "{\"a\" 1}", "[1,]", "\"open",
                                         "\"\\x\"", "\"\\u12\"", "{} x", "nul", "1.2.3",
                                         "\"tab\there\"",
                                         // deeper than the bound
                                         "[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]"));

TEST(JsonReader, ARepeatedMemberKeepsItsFirstValue) {
  const auto v = ParseJson(R"({"state": "online", "state": "offline"})");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->StringMember("state"), "online");
}

}  // namespace
