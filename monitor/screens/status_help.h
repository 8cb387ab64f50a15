#pragma once
#include <functional>
#include <string>
#include <string_view>

// F1 on a device page: the status bits of the context's status word explained and marked,
// or the help topic the context leads to.
namespace mon {

struct HelpContextState;
struct ScreenSession;

constexpr int kStatusWindow = 2;
constexpr int kStarColumn = 28;

struct StatusHelpState {
  // Called when the status window is drawn, before the key wait (tests and tracing).
  std::function<void()> onShown;
};

// "|" + name + "|" or "|" + name + ":" occurs in HelpContext.
bool HasHelpKeyword(const HelpContextState& help, std::string_view name);
// The text after "|" + name + ":" up to the next '|' (or the end); "" when absent.
std::string HelpKeywordValue(const HelpContextState& help, std::string_view name);

// The status word of an "ERR:" value: a number taken as its low 16 bits; 0 when not a number.
unsigned StatusWordOf(std::string_view value);

// Reads HelpContext and Settings (english, monoDisplay, vipHelp). With "ERR" shows the bit
// window, waits for a key and then "PARAMS" unless the key was Esc; otherwise shows "VIP",
// "ZTRTYP" or the topic named by the whole context. The current window is kept.
void ShowStatusHelp(ScreenSession& session);

}  // namespace mon
