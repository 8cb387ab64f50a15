/*
 * Tests the reading side of the markup engine, from characters to tokens, from tags to their
 * parts, and from topic names to positions in a document. Tokens calls ReadToken repeatedly with
 * one shared position until the End token comes, and the table cases compare the whole sequence.
 * The later tests call SplitTag, ParseTagNumber and FindTopic directly, with damaged or oversized
 * input among their cases.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/markup_document.h"
#include "toolkit/markup_tokenizer.h"

namespace {

using tk::Token;
using tk::TokenKind;
using K = TokenKind;

// ReadToken moves pos forward itself, so the loop only collects. The End token is not stored, and
// an empty document therefore gives an empty list.
std::vector<Token> Tokens(std::string_view doc, bool lineMode = true,
                          size_t maxLen = tk::kMaxToken) {
  std::vector<Token> out;
  size_t pos = 0;
  for (;;) {
    Token t = tk::ReadToken(doc, pos, lineMode, maxLen);
    if (t.kind == K::End) break;
    out.push_back(std::move(t));
    // Keeps a tokenizer that stops advancing from looping forever; the overlong list then fails
    // the comparison instead.
    if (out.size() > 1000) break;
  }
  return out;
}

// The document is a std::string with its own length because a case may contain NUL bytes. The mode
// matters for breaks: "\r\n" gives two LineBreak tokens in line mode but a single Blank in
// paragraph mode, where only an empty line gives a LineBreak.
struct TokenCase {
  const char* name;
  std::string doc;
  bool lineMode;
  std::vector<Token> expected;
};

class TokenizerCases : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TokenizerCases, ReadsTheExpectedTokens) {
  EXPECT_EQ(Tokens(GetParam().doc, GetParam().lineMode), GetParam().expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Markup, TokenizerCases,
    ::testing::Values(
        TokenCase{"separators", "ab, c\td", true,
                  {{K::Word, "ab"}, {K::Comma, ","}, {K::Blank, " "}, {K::Word, "c"},
                   {K::Tab, "\t"}, {K::Word, "d"}}},
        TokenCase{"double_angle_is_literal", "<<x>", true, {{K::Word, "<"}, {K::Word, "x>"}}},
        TokenCase{"lone_angle_before_blank", "< a", true,
                  {{K::Word, "<"}, {K::Blank, " "}, {K::Word, "a"}}},
        TokenCase{"tag_stopped_by_blank_is_word", "<a b>", true,
                  {{K::Word, "<a"}, {K::Blank, " "}, {K::Word, "b>"}}},
        TokenCase{"tag_stopped_by_angle", "<a<b>", true, {{K::Word, "<a"}, {K::Tag, "<b>"}}},
        TokenCase{"word_then_tag", "see<X>.", true,
                  {{K::Word, "see"}, {K::Tag, "<X>"}, {K::Word, "."}}},
        TokenCase{"comma_inside_tag", "<:R:~N~o,\xFFnew\xFFname>", true,
                  {{K::Tag, "<:R:~N~o,\xFFnew\xFFname>"}}},
        TokenCase{"bound_blank_joins_words", "a\xFF" "b c", true,
                  {{K::Word, "a\xFF" "b"}, {K::Blank, " "}, {K::Word, "c"}}},
        TokenCase{"nothing_bytes", std::string("\0a\x14", 3), true,
                  {{K::Nothing, ""}, {K::Word, "a"}, {K::Nothing, ""}}},
        TokenCase{"line_mode_crlf_twice", "a\r\nb", true,
                  {{K::Word, "a"}, {K::LineBreak, "\r"}, {K::LineBreak, "\n"}, {K::Word, "b"}}},
        TokenCase{"paragraph_single_break_is_blank", "a\r\nb\rc", false,
                  {{K::Word, "a"}, {K::Blank, " "}, {K::Word, "b"}, {K::Blank, " "}, {K::Word, "c"}}},
        TokenCase{"paragraph_empty_line_breaks_once", "a\r\n\r\nb", false,
                  {{K::Word, "a"}, {K::Blank, " "}, {K::LineBreak, "\r"}, {K::Word, "b"}}},
        TokenCase{"unclosed_tag_at_end", "<abc", true, {{K::Word, "<abc"}}},
        TokenCase{"stops_at_end_mark", "a\x1A" "b", true, {{K::Word, "a"}}}),
    // clang-format on
    [](const auto& info) { return std::string(info.param.name); });

// The position stays on the end mark, here index 1, so a caller may read again and still get End.
TEST(MarkupTokenizer, EndIsNeverConsumed) {
  size_t pos = 1;
  EXPECT_EQ(tk::ReadToken("a\x1A", pos, true).kind, K::End);
  EXPECT_EQ(pos, 1u);
  pos = 7;  // past the string: reads as the end mark
  EXPECT_EQ(tk::ReadToken("abc", pos, true).kind, K::End);
}

// With a limit of 80 the 200 letters come out as 80, 80 and 40. The tag has 102 characters, so its
// first 80 are returned as a Word and the other 22 follow; joined, the pieces have to give the
// source text again.
TEST(MarkupTokenizer, LongRunsAreCutIntoPiecesWithoutLoss) {
  const std::string word(200, 'w');
  const std::string tag = "<" + std::string(100, 't') + ">";
  const auto words = Tokens(word, true, 80);
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[0].text.size(), 80u);
  EXPECT_EQ(words[2].text.size(), 40u);
  const auto tags = Tokens(tag, true, 80);
  ASSERT_EQ(tags.size(), 2u);
  EXPECT_EQ(tags[0].kind, K::Word);  // no ">" within 80 characters: not a tag
  EXPECT_EQ(tags[0].text + tags[1].text, tag);
}

// In the colon form the letter follows the first colon and the parameter runs from the second
// colon to the closing bracket. "<:C>" lacks the second colon and still counts as a colon tag with
// an empty parameter. Other tags have letter 0 and their whole content as the parameter.
TEST(MarkupTokenizer, SplitsTagsIntoLetterAndParameter) {
  struct Case {
    std::string tag;
    bool colon;
    char letter;
    std::string param;
  };
  for (const Case& c : std::vector<Case>{{"<:H:8>", true, 'H', "8"},
                                         {"<:R:>", true, 'R', ""},
                                         {"<:S:|PARAMS|ZTR|>", true, 'S', "|PARAMS|ZTR|"},
                                         {"<:C>", true, 'C', ""},
                                         {"<PARAMS>", false, 0, "PARAMS"},
                                         {"<*Dialog>", false, 0, "*Dialog"}}) {
    const tk::TagParts p = tk::SplitTag(c.tag);
    EXPECT_EQ(p.colonTag, c.colon) << c.tag;
    EXPECT_EQ(p.letter, c.letter) << c.tag;
    EXPECT_EQ(p.param, c.param) << c.tag;
  }
}

// The whole text has to be a number: "12a" is refused, not read as 12. A leading zero does not
// mean octal, so "076" is 76. "99999" consists of digits only and is still refused, so the
// accepted range ends below it.
TEST(MarkupTokenizer, ParsesTagNumbers) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  };
  for (const Case& c : std::vector<Case>{{"8", true, 8},
                                         {"076", true, 76},
                                         {"-3", true, -3},
                                         {"", false, 0},
                                         {"x", false, 0},
                                         {"12a", false, 0},
                                         {"99999", false, 0}}) {
    int v = 0;
    EXPECT_EQ(tk::ParseTagNumber(c.text, v), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;  // untouched (0) when it does not parse
  }
}

// The topics cover several names on one line, text after the names, a line break between the \x14
// mark and the name, two names that differ only in case, and a name of more than 80 characters.
const std::string kDoc = std::string("\0", 1) + "<:H:6>\rdefault\r\x14\r\x14" +
                         "<|PARAMS|VKR|><PARAMS><Parameter> rest\r\n<:H:17>\rparams\r\x14" +
                         "\r<Case>\r\n<:H:3>\rupper\r\x14<case>\rlower\r" + "\x14<" +
                         std::string(79, 'L') + "X>\rlong\r\x1A";

// Expected positions are searched for in kDoc, so they stay right when its text changes, provided
// the text searched for occurs first at the intended place.
size_t Start(std::string_view text) { return kDoc.find(text); }

// A name counts with its brackets and in its exact case, and the start found lies behind the line
// of names. For the long topic, "<" and 79 letters already make 80 characters, so a name ending in
// "Y>" instead of "X>" still matches. With 78 letters the 80th character is ">" and differs.
TEST(MarkupDocument, FindsTopicsByAnyOfTheirNames) {
  struct Case {
    std::string name;
    bool found;
    size_t start;
  };
  for (const Case& c : std::vector<Case>{{"<|PARAMS|VKR|>", true, Start("<:H:17>")},
                                         {"<PARAMS>", true, Start("<:H:17>")},
                                         {"<Parameter>", true, Start("<:H:17>")},
                                         {"<Case>", true, Start("<:H:3>")},
                                         {"<case>", true, Start("lower")},
                                         {"<CASE>", false, 0},
                                         {"PARAMS", false, 0},
                                         {"*", false, 0},
                                         {"<rest>", false, 0},
                                         // at most 80 characters of a name count
                                         {"<" + std::string(79, 'L') + "Y>", true, Start("long")},
                                         {"<" + std::string(78, 'L') + ">", false, 0}}) {
    const tk::TopicLookup t = tk::FindTopic(kDoc, c.name);
    EXPECT_EQ(t.found, c.found) << c.name;
    EXPECT_EQ(t.start, c.start) << c.name;
  }
}

TEST(MarkupDocument, ToleratesDocumentsWithoutEndMarkOrTopics) {
  for (std::string_view doc : {"", "\x14", "\x14<A", "\x14<A>", "text only"}) {
    const tk::TopicLookup t = tk::FindTopic(doc, "<A>");
    // Whether or not the topic is found, the start must not lie behind the end, so that a caller
    // can cut the document there.
    EXPECT_LE(t.start, doc.size()) << doc;
  }
  EXPECT_TRUE(tk::FindTopic("\x14<A>", "<A>").found);
  EXPECT_TRUE(tk::IsLineModeDocument(std::string_view("\0x", 2)));
  EXPECT_FALSE(tk::IsLineModeDocument("x"));
  EXPECT_FALSE(tk::IsLineModeDocument(""));
}

}  // namespace
