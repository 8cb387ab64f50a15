#include "toolkit/markup_document.h"

#include "toolkit/markup_tokenizer.h"

namespace tk {
namespace {

std::string_view Cut(std::string_view name) { return name.substr(0, kMaxStoredToken); }

// Behind a matching name: the rest of the name line, then one CR and one LF.
size_t SkipNameLine(std::string_view doc, size_t pos) {
  for (char c = DocByte(doc, pos); c != kCR && c != kLF && c != kTopicSep && c != kDocEnd;
       c = DocByte(doc, pos))
    ++pos;
  if (DocByte(doc, pos) == kCR) ++pos;
  if (DocByte(doc, pos) == kLF) ++pos;
  return pos;
}

// Reads the names after one 0x14 at pos; on a match returns true and the topic's start.
bool MatchNames(std::string_view doc, size_t& pos, std::string_view name) {
  for (;;) {
    const char c = DocByte(doc, pos);
    if (c == kDocEnd || c == kTopicSep) return false;
    if (c != '<' && c != kCR && c != kLF && c != '\0') return false;
    const Token token = ReadToken(doc, pos, true);
    if (token.kind == TokenKind::Tag && Cut(token.text) == name) {
      pos = SkipNameLine(doc, pos);
      return true;
    }
  }
}

}  // namespace

TopicLookup FindTopic(std::string_view doc, std::string_view name) {
  name = Cut(name);
  size_t pos = 0;
  for (;;) {
    while (DocByte(doc, pos) != kTopicSep) {
      if (DocByte(doc, pos) == kDocEnd) return {0, false};
      ++pos;
    }
    ++pos;
    if (MatchNames(doc, pos, name)) return {pos, true};
  }
}

bool IsLineModeDocument(std::string_view doc) { return !doc.empty() && doc[0] == '\0'; }

}  // namespace tk
