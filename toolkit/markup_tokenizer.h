#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Tokens of the dialog markup. Reading never goes past the document's end mark (0x1A) nor
// past the end of the string, which reads as the end mark.
namespace tk {

constexpr char kDocEnd = '\x1A';
constexpr char kTopicSep = '\x14';
constexpr char kCR = '\r';
constexpr char kLF = '\n';
// Longest token the tokenizer hands out, and the longest the engine keeps.
constexpr size_t kMaxToken = 255;
constexpr size_t kMaxStoredToken = 80;

enum class TokenKind { End, Blank, Tab, Comma, LineBreak, Nothing, Tag, Word };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;
  bool operator==(const Token&) const = default;
};

// The byte at pos, or the end mark past the string's end.
char DocByte(std::string_view doc, size_t pos);

// Reads the token at pos and moves pos behind it (End is never consumed). Line mode makes
// every CR and LF a line break; otherwise a CR/LF (CR LF counting once) is a line break
// only after another CR/LF, else a blank. A word or tag longer than maxLen ends there and
// the rest is the next token.
Token ReadToken(std::string_view doc, size_t& pos, bool lineMode, size_t maxLen = kMaxToken);

// "<:X:param>" tags: X is letter, param what follows the second ':'. Any other tag has no
// letter and the text between the brackets as param.
struct TagParts {
  bool colonTag = false;
  char letter = 0;
  std::string param;
};
TagParts SplitTag(std::string_view tag);

// Decimal number of a tag; false when it does not parse or is out of range.
bool ParseTagNumber(std::string_view text, int& value);

// The text without any '~'.
std::string StripTildes(std::string_view text);

}  // namespace tk
