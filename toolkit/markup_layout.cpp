/*
 * Writes a topic into the current window token by token and records a hot zone for each button or
 * link it draws. LayOutBody reads a token, lets ApplyTag carry out colour and margin tags, decides
 * on a line break and hands the rest to WriteToken. The screen cursor is the only record of the
 * position, so the window must be open and current, and the order of writes matters. An include
 * tag runs LayOutBody again on the same Layout, so a margin or colour set in the included topic
 * remains in force after it.
 */
#include "toolkit/markup_layout.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "toolkit/markup_dialog.h"
#include "toolkit/markup_document.h"
#include "toolkit/markup_tokenizer.h"

namespace tk {
namespace {

using host::Scr;

// A key made from the cursor cell, for zones without a hot character: column 5, row 3 gives 1283.
// Columns start at 1, so the value stays above the character codes up to 255.
uint16_t PositionKey() { return static_cast<uint16_t>(Scr().WhereX() * 256 + Scr().WhereY()); }

// One layout run; the dialog's size and modes stay as in TheMarkup() while it lasts.
struct Layout {
  const MarkupState& m;
  std::string_view doc;
  bool lineMode;
  int width;
  int height;
  uint8_t windowColour;
  ZoneList& zones;
  // Last column kept blank at the left; with 1, text starts in column 2.
  int margin = 1;
  // Counts down over the whole run, not per nesting level, and is not given back when an include
  // ends.
  int includesLeft = kMaxIncludes;
  std::vector<size_t> active;  // starts of the topics being laid out (includes nest)
};

void WriteMargin(const Layout& l) {
  // A margin that leaves too little room is ignored instead of filling the line. The count on i
  // ends the loop even if the cursor does not get past the margin.
  for (int i = 0; Scr().WhereX() <= l.margin && l.margin < l.width - 2 && i < l.width; ++i)
    Scr().WriteChar(' ');
}

void NewLine(const Layout& l) {
  Scr().WriteLn();
  WriteMargin(l);
}

void WriteTab(const Layout& l) {
  // The first blank is unconditional, so a tab on a stop moves to the next one. With margin 1 the
  // stops are columns 2, 10, 18: from 5 it goes to 10, from 10 to 18.
  Scr().WriteChar(' ');
  for (int i = 0; (Scr().WhereX() - l.margin - 1) % 8 != 0 && i < 8; ++i) Scr().WriteChar(' ');
}

// A colour or margin tag takes effect at once; what it leaves is a token that prints nothing.
void ApplyTag(Layout& l, Token& token) {
  const TagParts tag = SplitTag(token.text);
  TheMarkup().TagParam = tag.param;
  if (!tag.colonTag) return;
  int n = 0;
  if (tag.letter == 'C') {
    if (tag.param.empty())
      Scr().SetAttr(l.windowColour);
    else if (ParseTagNumber(tag.param, n) && n >= 0 && n <= 255)
      Scr().SetAttr(static_cast<uint8_t>(n));
  } else if (tag.letter == 'I') {
    if (tag.param.empty())
      l.margin = 1;
    else if (ParseTagNumber(tag.param, n))
      l.margin = n;
  } else if (tag.letter == 'R' && tag.param.empty()) {
    // The default text is put in before the token is measured, so the wrap decision counts the
    // leave button's real width.
    token.text = "<:R:" + std::string(LeaveButtonText(l.m.EnglishTexts)) + ">";
    return;
  }
  // Size tags and unknown letters vanish here as well, which keeps the settings line out of the
  // visible text.
  if (tag.letter != 'L' && tag.letter != 'R' && tag.letter != 'S') token = {TokenKind::Nothing, {}};
}

int ShownWidth(const Token& token) {
  if (token.kind == TokenKind::Nothing || token.kind == TokenKind::LineBreak) return 0;
  const int len = static_cast<int>(token.text.size());
  if (token.kind != TokenKind::Tag) return len;
  const int colon = token.text.size() > 1 && token.text[1] == ':' ? 3 : 0;
  // Counts what a button shows: "<:R:~Y~es>" has 10 characters, less 3 for ":R:" and 2 tildes,
  // which leaves the 5 of "[Yes]".
  return len - colon - static_cast<int>(std::count(token.text.begin(), token.text.end(), '~'));
}

// Writes the parts up to a "-" while the whole word does not fit but the part does.
void SplitAtHyphens(const Layout& l, Token& token) {
  if (token.kind == TokenKind::Tag) return;
  for (;;) {
    const int col = Scr().WhereX();
    const size_t dash = token.text.find('-');
    if (dash == std::string::npos) return;
    if (col + static_cast<int>(token.text.size()) <= l.width) return;
    // With width 58 and the cursor at 50, "well-known-fact" does not fit, but "well-" does and is
    // written. From 55, "known-" would need 61, so the remainder stays in the token and wraps as a
    // whole.
    if (col + static_cast<int>(dash) + 1 > l.width) return;
    Scr().Write(std::string_view(token.text).substr(0, dash + 1));
    token.text.erase(0, dash + 1);
  }
}

void LayOutBody(Layout& l, size_t pos);

void Include(Layout& l, std::string_view name) {
  const size_t start = FindTopic(l.doc, "<" + std::string(name) + ">").start;
  if (l.includesLeft <= 0) return;
  // A topic still being laid out is skipped, which stops topics that include themselves directly
  // or in a circle. The same topic may appear twice in succession, since it leaves the list when
  // it ends.
  if (std::find(l.active.begin(), l.active.end(), start) != l.active.end()) return;
  --l.includesLeft;
  LayOutBody(l, start);
}

void WriteTagToken(Layout& l, const Token& token) {
  const TagParts tag = SplitTag(token.text);
  if (!tag.colonTag) {
    DrawButton(tag.param, '<', '>', l.zones);
  } else if (tag.letter == 'S') {
    if (Scr().WhereY() <= l.height) Include(l, tag.param);
  } else if (tag.letter == 'L') {
    // The zone takes its place and key from the cursor, so it must be added before the text moves
    // it.
    AddZone(Scr().WhereX(), Scr().WhereY(), PositionKey(), "~" + tag.param + "~", l.zones);
    Scr().Write(tag.param);
  } else if (tag.letter == 'R') {
    if (l.m.QuestionMode)
      DrawButton(tag.param, '[', ']', l.zones);
    else
      Scr().Write("[" + tag.param + "]");
  }
}

void WriteToken(Layout& l, const Token& token, bool wrapped) {
  switch (token.kind) {
    case TokenKind::Tag: WriteTagToken(l, token); break;
    case TokenKind::Tab: WriteTab(l); break;
    case TokenKind::Blank:
      // The blank that caused a wrap is dropped, or the new line would start one column further
      // in.
      if (!wrapped) Scr().Write(token.text);
      break;
    case TokenKind::Word:
    case TokenKind::Comma: Scr().Write(token.text); break;
    default: break;
  }
}

bool AtTopicEnd(std::string_view doc, size_t pos) {
  const char c = DocByte(doc, pos);
  return c == kTopicSep || c == kDocEnd;
}

void LayOutBody(Layout& l, size_t pos) {
  l.active.push_back(pos);
  while (!AtTopicEnd(l.doc, pos)) {
    // Repeated for every token because a tag may just have widened the margin; past the margin it
    // writes nothing.
    WriteMargin(l);
    Token token = ReadToken(l.doc, pos, l.lineMode, kMaxStoredToken);
    if (token.kind == TokenKind::Tag) ApplyTag(l, token);
    SplitAtHyphens(l, token);
    // pos already stands behind the token here, so a break directly before the topic's end is
    // ignored. The window gets no empty last line, and text after an include continues on the same
    // line.
    const bool lineBreak = token.kind == TokenKind::LineBreak && !AtTopicEnd(l.doc, pos);
    const bool wrapped = !lineBreak && Scr().WhereX() + ShownWidth(token) > l.width;
    if (lineBreak || wrapped) NewLine(l);
    WriteToken(l, token, wrapped);
  }
  l.active.pop_back();
}

}  // namespace

void RenderTopic(std::string_view topic, uint8_t windowColour, ZoneList& zones) {
  const MarkupState& m = TheMarkup();
  Layout l{m,
           m.HelpText,
           IsLineModeDocument(m.HelpText),
           m.DialogWidth,
           m.DialogHeight,
           windowColour,
           zones,
           1,
           kMaxIncludes,
           {}};
  LayOutBody(l, FindTopic(l.doc, topic).start);
}

// Choose later strips the tildes from the label and tells the kinds apart by its first character,
// so the bracket has to stay in front.
void DrawButton(std::string_view param, char open, char close, ZoneList& zones) {
  const std::string shown = std::string(1, open) + StripTildes(param) + close;
  const size_t tilde = param.find('~');
  const int x = Scr().WhereX(), y = Scr().WhereY();
  if (tilde != std::string_view::npos && tilde + 1 < param.size()) {
    // "~Y~es" in square brackets gets the key 'Y', the label "[~Y~es]" and the text "[Yes]". The
    // cast keeps characters above 127 in the range 128 to 255 where char is signed.
    const auto hot = static_cast<uint8_t>(param[tilde + 1]);
    AddZone(x, y, hot, std::string(1, open) + std::string(param) + close, zones);
  } else {
    const std::string label = std::string("~") + open + "~" + std::string(param) + "~" + close +
                              "~";
    AddZone(x, y, PositionKey(), label, zones);
  }
  Scr().Write(shown);
}

}  // namespace tk
