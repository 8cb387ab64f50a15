/*
 * Shows topics of a markup document as modal dialogs in one window and turns the user's choice
 * into an answer or a further topic. ShowHelp and AskUser enter RunDialog, which shows a topic,
 * calls itself for a link and shows the topic again when the nested dialog was left with Alt-F1.
 * Each showing reads the settings line, opens the window, lays out the text, waits, and closes the
 * window before a link is followed. The levels share TheMarkup(), so RunDialog puts back the
 * document, the sizes and the wait settings it found.
 */
#include "toolkit/markup_dialog.h"

#include <algorithm>

#include "platform/keys.h"
#include "platform/terminal.h"
#include "toolkit/engine_help.h"
#include "toolkit/hot_zones.h"
#include "toolkit/input_events.h"
#include "toolkit/markup_document.h"
#include "toolkit/markup_layout.h"
#include "toolkit/markup_tokenizer.h"
#include "toolkit/window_manager.h"

namespace tk {
namespace {

constexpr std::string_view kEngineTopic = "*";
constexpr std::string_view kEngineDialogTopic = "<*Dialog>";
// The largest inside that the window of a centred dialog leaves on an 80 x 25 screen.
constexpr int kMaxDialogWidth = host::kScreenCols - 2;
constexpr int kMaxDialogHeight = host::kScreenRows - 2;

// Monochrome wins over the mode; a colour tag on the topic's settings line can still replace the
// result.
uint8_t StartColour() {
  const MarkupState& m = TheMarkup();
  if (m.MonoColours) return kMonoDialogColour;
  return m.QuestionMode ? kQuestionColour : kHelpColour;
}

// The settings line: sizes and the window colour, up to the first line break.
void ReadSettings(size_t pos, uint8_t& colour) {
  // pos is a copy: RenderTopic starts at the same byte again, and there ApplyTag swallows the size
  // tags so that they do not appear as text.
  MarkupState& m = TheMarkup();
  for (;;) {
    const char c = DocByte(m.HelpText, pos);
    if (c == kCR || c == kLF || c == kTopicSep || c == kDocEnd) return;
    const Token token = ReadToken(m.HelpText, pos, true, kMaxStoredToken);
    if (token.kind != TokenKind::Tag) continue;
    const TagParts tag = SplitTag(token.text);
    m.TagParam = tag.param;
    int n = 0;
    if (!tag.colonTag || !ParseTagNumber(tag.param, n)) continue;
    // A size beyond the screen is cut to the largest that fits, so the dialog still shows.
    if (tag.letter == 'H' && n > 0) m.DialogHeight = std::min(n, kMaxDialogHeight);
    if (tag.letter == 'B' && n > 0) m.DialogWidth = std::min(n, kMaxDialogWidth);
    if (tag.letter == 'C' && n >= 0 && n <= 255) colour = static_cast<uint8_t>(n);
  }
}

// Waits until a zone's key comes back; F10 or Ctrl-C only closes the dialog.
void WaitForChoice(uint16_t& key, ZoneList& zones) {
  do {
    key = 0;
    WaitEvent(key, zones);
    // Clearing the flag uses the quit request up: it ends this dialog as ESC and is not seen again
    // by a later wait.
    if (TheInput().QuitFlag) {
      TheInput().QuitFlag = false;
      key = keys::kEsc;
    }
  } while (key == 0);
}

// Takes one character off either end: "[Yes]" gives "Yes", and a label shorter than two characters
// gives "".
std::string Inner(const std::string& label) {
  return label.size() >= 2 ? label.substr(1, label.size() - 2) : std::string();
}

std::string SelectedLabel(ZoneList& zones) {
  const HotZone* z = ZoneAt(zones.Selected, zones);
  return z ? StripTildes(z->Label) : std::string();
}

// What the chosen key leads to: the next topic, or "" (and the key may become ESC).
std::string Choose(uint16_t& key, ZoneList& zones) {
  MarkupState& m = TheMarkup();
  if (key == keys::kF1) {
    // F1 on a return button asks for the topic named like the button, "[Yes]" leading to "<Yes>";
    // RunDialog falls back to the engine's help when the document has no such topic.
    const std::string label = SelectedLabel(zones);
    if (m.QuestionMode && !label.empty() && label[0] == '[') return "<" + Inner(label) + ">";
    return std::string(kEngineTopic);
  }
  if (key == keys::kEsc || key == keys::kAltF1) return {};
  const HotZone* z = ZoneByKey(key, zones);
  // A key that no zone carries counts as a choice of the selected zone.
  if (z == nullptr) z = ZoneAt(zones.Selected, zones);
  const std::string label = z ? StripTildes(z->Label) : std::string();
  if (!label.empty() && label[0] == '<') {
    key = kLinkDialogKey;
    return label;
  }
  if (!label.empty() && label[0] == '[') {
    const std::string answer = Inner(label).substr(0, 255);
    // The leave button is recognised by its text alone, so its label and this comparison must both
    // come from LeaveButtonText in the same language. It answers "" just as ESC does.
    m.DialogAnswer = answer == LeaveButtonText(m.EnglishTexts) ? std::string() : answer;
    key = keys::kEsc;
    return {};
  }
  key = kLinkDialogKey;
  return "<" + Inner(label) + ">";
}

// One showing of the topic: window, layout, zones, choice. Returns the next topic or "".
std::string ShowTopicOnce(const std::string& topic, uint16_t& key) {
  uint8_t colour = StartColour();
  // Has to run before the window opens, because OpenMarkupWindow takes its size from the values
  // stored here.
  ReadSettings(FindTopic(TheMarkup().HelpText, topic).start, colour);
  const int caller = CurrentWindow();
  if (!OpenMarkupWindow(colour)) {
    key = keys::kEsc;
    return {};
  }
  const bool cursorWasVisible = CursorVisible();
  HideCursor(true);
  ZoneList zones;
  InitZones(zones);
  RenderTopic(topic, colour, zones);
  for (uint16_t k : {keys::kEsc, keys::kF1, keys::kAltF1}) AddZone(1, 1, k, "", zones);
  if (TheMarkup().onShown) TheMarkup().onShown(topic, zones);
  WaitForChoice(key, zones);
  // Reads the zones' labels, so it must come before FreeZones.
  std::string next = Choose(key, zones);
  FreeZones(zones);
  if (cursorWasVisible) HideCursor(false);
  CloseMarkupWindow(caller);
  return next;
}

bool IsEngineTopic(std::string_view topic) {
  return topic == kEngineTopic || topic == kEngineDialogTopic;
}

}  // namespace

bool OpenMarkupWindow(uint8_t colour) {
  const MarkupState& m = TheMarkup();
  const int w = std::clamp(m.DialogWidth, 1, kMaxDialogWidth);
  const int h = std::clamp(m.DialogHeight, 1, kMaxDialogHeight);
  // The frame lies outside the text area. The start size 58 x 16 gives x1 = 11, y1 = 4 and the far
  // corner 70, 21; the largest, 78 x 23, gives 1, 1 to 80, 25 and fills the screen.
  const int x1 = 40 - w / 2, y1 = 12 - h / 2;
  if (WindowDescriptor(kDialogWindow) != nullptr) {
    WindowError(3);  // someone else's window 9: leave it alone
    return false;
  }
  DefineWindow(kDialogWindow, {.X1 = x1,
                               .Y1 = y1,
                               .X2 = x1 + w + 1,
                               .Y2 = y1 + h + 1,
                               .Colour = colour,
                               .Frame = kSingleFrame,
                               .FrameAttr = colour,
                               .TitleAttr = colour,
                               .FooterAttr = colour,
                               .Flags = ClearOnOpen | SaveUnder | Framed});
  if (WindowDescriptor(kDialogWindow) == nullptr) return false;
  OpenWindow(kDialogWindow);
  // A definition left behind after a failed opening would make the next call take window 9 for
  // someone else's and refuse.
  if (CurrentWindow() != kDialogWindow) {
    DeleteWindow(kDialogWindow);
    return false;
  }
  return true;
}

void CloseMarkupWindow(int caller) {
  CloseWindow(kDialogWindow);
  DeleteWindow(kDialogWindow);
  const WDR* w = WindowDescriptor(caller);
  if (caller != CurrentWindow() && w != nullptr && w->IsOpen() && !w->IsHidden())
    SelectWindow(caller);
}

MarkupState& TheMarkup() {
  static MarkupState markup;
  return markup;
}

std::string_view LeaveButtonText(bool english) {
  return english ? "Leave dialog with ESC" : "Dialog mit ESC verlassen";
}

// This also drops the document view, the last answer and the onShown callback, so they have to be
// set after the call.
void ResetMarkup() { TheMarkup() = MarkupState{}; }

void InitMarkup() {
  ResetMarkup();
  TheMarkup().MonoColours = host::TerminalMonochrome();
}

void RunDialog(std::string topic, uint16_t& key) {
  MarkupState& m = TheMarkup();
  const std::string_view savedText = m.HelpText;
  const int savedWidth = m.DialogWidth, savedHeight = m.DialogHeight;
  const EventWaitSettings savedWait = TheWaitSettings();
  // The dialog waits for a choice whatever its caller polls with.
  TheWaitSettings().ZoneLimit = 32767;
  TheWaitSettings().ReturnOnAnyEvent = false;
  // Links inside the engine's help are then looked up in that document too, until this level puts
  // the caller's text back.
  if (IsEngineTopic(topic)) m.HelpText = EngineHelpDocument(m.EnglishTexts);
  for (;;) {
    std::string next = ShowTopicOnce(topic, key);
    // A link to the topic itself is not nested; the loop simply shows it again.
    if (!next.empty() && next != topic) {
      if (!FindTopic(m.HelpText, next).found)
        next = std::string(m.QuestionMode ? kEngineDialogTopic : kEngineTopic);
      // With question mode off, return buttons in the nested dialog are plain text and not choices
      // that would answer the outer question.
      const bool savedQuestion = m.QuestionMode;
      m.QuestionMode = false;
      RunDialog(next, key);
      m.QuestionMode = savedQuestion;
    }
    // Restored only after the nested call, so a linked topic without size tags opens in the size
    // of the dialog that led to it. With 58 outside and 40 set by this topic, the link opens at
    // 40, then 58 returns before the topic is read again.
    m.DialogWidth = savedWidth;
    m.DialogHeight = savedHeight;
    // ESC from a nested dialog is still in key and ends this level as well, closing the whole
    // chain. Alt-F1 leaves next filled and key different from ESC, so this topic is shown again.
    if (next.empty() || key == keys::kEsc) break;
  }
  TheWaitSettings() = savedWait;
  m.HelpText = savedText;
}

void ShowHelp(std::string_view name) {
  uint16_t key = 0;
  RunDialog("<" + std::string(name) + ">", key);
}

std::string AskUser(std::string_view name) {
  MarkupState& m = TheMarkup();
  m.QuestionMode = true;
  // ESC does not touch the answer; without this the value of an earlier question would be
  // returned.
  m.DialogAnswer.clear();
  uint16_t key = 0;
  RunDialog("<" + std::string(name) + ">", key);
  m.QuestionMode = false;
  return m.DialogAnswer;
}

}  // namespace tk
