/*
 * Cuts the markup into tokens and takes tags apart. ReadToken looks at the byte at pos and hands
 * line breaks, tags and words to their own readers. Every token but End moves pos on by at least
 * one byte, so a caller's loop ends as long as it stops at the end mark.
 */
#include "toolkit/markup_tokenizer.h"

#include <algorithm>
#include <charconv>

namespace tk {
namespace {

bool IsLineBreak(char c) { return c == kCR || c == kLF; }

bool EndsTag(char c) {
  return c == ' ' || c == '\t' || IsLineBreak(c) || c == kTopicSep || c == kDocEnd || c == '<';
}

bool EndsWord(char c) {
  return c == ' ' || c == '\t' || IsLineBreak(c) || c == ',' || c == kTopicSep || c == kDocEnd ||
         c == '<';
}

Token LineBreakToken(std::string_view doc, size_t& pos, bool lineMode) {
  // Looked up before pos moves. Without line mode a single CR LF between two words gives a blank;
  // a second CR LF right behind the first gives a line break.
  const bool afterBreak = pos > 0 && IsLineBreak(doc[pos - 1]);
  const char c = doc[pos++];
  if (lineMode) return {TokenKind::LineBreak, std::string(1, c)};
  if (c == kCR && DocByte(doc, pos) == kLF) ++pos;
  if (afterBreak) return {TokenKind::LineBreak, std::string(1, c)};
  return {TokenKind::Blank, " "};
}

// "<" up to the first ">"; stopped early by a separator (or maxLen) it is a plain word.
Token TagToken(std::string_view doc, size_t& pos, size_t maxLen) {
  const size_t start = pos++;
  while (pos - start < maxLen) {
    const char c = DocByte(doc, pos);
    if (c == '>') {
      ++pos;
      return {TokenKind::Tag, std::string(doc.substr(start, pos - start))};
    }
    // "<a b>" breaks off at the blank and yields the word "<a"; the blank and "b>" follow as
    // tokens of their own.
    if (EndsTag(c)) break;
    ++pos;
  }
  return {TokenKind::Word, std::string(doc.substr(start, pos - start))};
}

Token WordToken(std::string_view doc, size_t& pos, size_t maxLen) {
  const size_t start = pos++;
  while (pos - start < maxLen && !EndsWord(DocByte(doc, pos))) ++pos;
  return {TokenKind::Word, std::string(doc.substr(start, pos - start))};
}

}  // namespace

char DocByte(std::string_view doc, size_t pos) { return pos < doc.size() ? doc[pos] : kDocEnd; }

Token ReadToken(std::string_view doc, size_t& pos, bool lineMode, size_t maxLen) {
  // With a limit of 1 TagToken would stop before looking for the '>' of "<>".
  maxLen = std::max<size_t>(maxLen, 2);
  const char c = DocByte(doc, pos);
  switch (c) {
    case kDocEnd: return {TokenKind::End, {}};
    case ' ': ++pos; return {TokenKind::Blank, " "};
    case '\t': ++pos; return {TokenKind::Tab, "\t"};
    case ',': ++pos; return {TokenKind::Comma, ","};
    case kCR:
    case kLF: return LineBreakToken(doc, pos, lineMode);
    case kTopicSep:
    case '\0': ++pos; return {TokenKind::Nothing, {}};
    default: break;
  }
  if (c == '<') {
    // A doubled bracket is the way to print a single "<".
    if (DocByte(doc, pos + 1) == '<') {
      pos += 2;
      return {TokenKind::Word, "<"};
    }
    return TagToken(doc, pos, maxLen);
  }
  return WordToken(doc, pos, maxLen);
}

TagParts SplitTag(std::string_view tag) {
  TagParts parts;
  // A shorter text would make size() - 2 wrap round.
  if (tag.size() < 2) return parts;
  const std::string_view inner = tag.substr(1, tag.size() - 2);
  if (inner.empty() || inner[0] != ':') {
    parts.param = inner;
    return parts;
  }
  parts.colonTag = true;
  if (inner.size() >= 2) parts.letter = inner[1];
  // "<:C:31>" gives the letter C and the parameter "31".
  if (inner.size() >= 3) parts.param = inner.substr(3);
  return parts;
}

bool ParseTagNumber(std::string_view text, int& value) {
  // from_chars takes a minus sign but no plus.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  int parsed = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // Text left over, as in "12a", fails, and value keeps what it had.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return false;
  if (parsed < -32768 || parsed > 32767) return false;
  value = parsed;
  return true;
}

std::string StripTildes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '~') out += c;
  return out;
}

}  // namespace tk
