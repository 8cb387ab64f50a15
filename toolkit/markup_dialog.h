#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Help and question dialogs: topics of a markup document shown in window 9, with links
// (nested dialogs, Alt-F1 back, ESC closes the chain), F1 for the engine's own help, and
// return buttons that hand a value back to AskUser.
//
// A document is CP437 text: NUL first (line mode), topics separated by 0x14, 0x1A at the
// end. A document without 0x1A ends at the end of the string.
namespace tk {

struct ZoneList;

constexpr uint8_t kDialogWindow = 9;
constexpr uint8_t kHelpColour = 0x20;      // black on green
constexpr uint8_t kQuestionColour = 0x1F;  // white on blue
constexpr uint8_t kMonoDialogColour = 0x70;
constexpr int kStartDialogWidth = 58;
constexpr int kStartDialogHeight = 16;

struct MarkupState {
  // The current document. Non-owning: whoever sets it keeps the bytes alive while it is set.
  std::string_view HelpText;
  bool EnglishTexts = false;
  bool MonoColours = false;
  // Inside size of the next dialog; each dialog puts back the values it found.
  int DialogWidth = kStartDialogWidth;
  int DialogHeight = kStartDialogHeight;
  bool QuestionMode = false;
  std::string TagParam;      // parameter of the last tag read
  std::string DialogAnswer;  // value of the last question's chosen button (<= 255 chars)
  // Called when a dialog has been laid out, before it waits (tests and tracing).
  std::function<void(const std::string& topic, ZoneList& zones)> onShown;
};

MarkupState& TheMarkup();
// Fresh state as at program start (tests).
void ResetMarkup();
// Program start: fresh state, MonoColours from the host's monochrome mode.
void InitMarkup();

// Label of the leave button "<:R:>" in the language of EnglishTexts.
std::string_view LeaveButtonText(bool english);

// Shows topic "<name>" of HelpText as a help dialog (the default topic when unknown).
void ShowHelp(std::string_view name);
// Shows topic "<name>" in question mode. Returns the chosen button's value, or "" when the
// user left with ESC (or F10) or the leave button.
std::string AskUser(std::string_view name);
// The dialog loop shared by both. topic is "<name>", "*" or "<*Dialog>" (the last two from
// the engine's own help). Leaves the last key in `key`: 27 (ESC) or Alt-F1 (0x6800).
void RunDialog(std::string topic, uint16_t& key);

// Window 9 of a dialog with DialogWidth x DialogHeight inside, centred, opened and current;
// false (nothing left open) when it cannot be. CloseMarkupWindow takes it away and deletes it
// and selects `caller` again when that is still open.
bool OpenMarkupWindow(uint8_t colour);
void CloseMarkupWindow(int caller);

// Scoped switch of HelpText, put back on destruction.
class HelpTextScope {
 public:
  explicit HelpTextScope(std::string_view document) : saved_(TheMarkup().HelpText) {
    TheMarkup().HelpText = document;
  }
  ~HelpTextScope() { TheMarkup().HelpText = saved_; }
  HelpTextScope(const HelpTextScope&) = delete;
  HelpTextScope& operator=(const HelpTextScope&) = delete;

 private:
  std::string_view saved_;
};

}  // namespace tk
