/*
 * Writes the help context and cuts it to kMaxHelpContext after each change.
 */
#include "monitor/core/help_context.h"

namespace mon {

namespace {
void Limit(std::string& text) {
  if (text.size() > kMaxHelpContext) text.resize(kMaxHelpContext);
}
}  // namespace

void SetHelpContext(HelpContextState& help, std::string_view text) {
  help.text.assign(text);
  Limit(help.text);
}

void AddHelpKeyword(HelpContextState& help, std::string_view word) {
  std::string& text = help.text;
  text.append(word);
  text.push_back('|');
  if (text.front() != '|') text.insert(text.begin(), '|');
  // Cut last, after both bars are in, so an overlong text loses its end.
  Limit(text);
}

}  // namespace mon
