/*
 * Holds one global keyword text, which the setters cut to 255 characters.
 */
#include "monitor/core/help_context.h"

namespace mon {

namespace {
HelpContextState gHelpContext;

void Limit(std::string& text) {
  if (text.size() > kMaxHelpContext) text.resize(kMaxHelpContext);
}
}  // namespace

HelpContextState& TheHelpContext() { return gHelpContext; }

void ResetHelpContext() { gHelpContext = HelpContextState{}; }

void SetHelpContext(std::string_view text) {
  gHelpContext.text.assign(text);
  Limit(gHelpContext.text);
}

void AddHelpKeyword(std::string_view word) {
  std::string& text = gHelpContext.text;
  text.append(word);
  text.push_back('|');
  // With "VKR" added to an empty text, "VKR|" becomes "|VKR|"; the limit comes last because this
  // insertion lengthens the text too.
  if (text.front() != '|') text.insert(text.begin(), '|');
  Limit(text);
}

}  // namespace mon
