#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// What F1 is asked about: keywords closed by '|', the whole opened by '|', for example
// "|VKR|ERR:4660|MORV|". The main loop and start-up write it; the status help reads it.
namespace mon {

constexpr std::size_t kMaxHelpContext = 255;

struct HelpContextState {
  std::string text;  // at most kMaxHelpContext characters
};

// Assignments longer than 255 are cut by SetHelpContext, not by plain assignment of text.
void SetHelpContext(HelpContextState& help, std::string_view text);

// Appends word + "|" and puts a '|' in front when the text does not start with one.
void AddHelpKeyword(HelpContextState& help, std::string_view word);

}  // namespace mon
