/*
 * Chooses the help that fits the current help context, a text of keywords between bars, some with
 * a value after a colon. An ERR keyword leads to a full-screen window that lists the status bits
 * and stars the set ones; other contexts go straight to a help topic. The window's key decides
 * what follows: Esc returns to the caller, any other key goes on to the parameter help.
 * ShowStatusHelp selects the caller's window again at the end.
 */
#include "monitor/screens/status_help.h"

#include "monitor/screens/screen_session.h"

#include <charconv>
#include <cstdint>

#include "monitor/core/help_context.h"
#include "monitor/core/settings.h"
#include "monitor/screens/status_tables.h"
#include "platform/exit_hooks.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/wait.h"
#include "toolkit/input_events.h"
#include "toolkit/markup_dialog.h"
#include "toolkit/window_manager.h"

namespace mon {

namespace {

constexpr uint8_t kStatusWindowFlags = tk::ClearOnOpen | tk::SaveUnder | tk::TextOverFrame;
// Bit 0 stands on this row and bit n on row 6 + n; the headings must fit above it.
constexpr int kFirstBitRow = 6;
constexpr int kFirstHeadingRow = 2;
// Bit 7 of a text-mode attribute makes the character blink.
constexpr uint8_t kBlink = 0x80;
constexpr int kKeyWaitMs = 100;

using host::Scr;

// True only if the window really became the current one; the caller must not write its tables
// otherwise.
bool OpenStatusWindow(bool mono) {
  const uint8_t colour = mono ? tk::MakeAttr(7, 0) : tk::MakeAttr(0, 2);
  tk::DefineWindow(kStatusWindow, {.X1 = 1,
                                   .Y1 = 1,
                                   .X2 = host::kScreenCols,
                                   .Y2 = host::kScreenRows,
                                   .Colour = colour,
                                   .Frame = tk::kSingleFrame,
                                   .FrameAttr = colour,
                                   .Title = "Help",
                                   .TitleAttr = colour,
                                   .TitleAlign = tk::kAlignCentre,
                                   .FooterAttr = colour,
                                   .FooterAlign = tk::kAlignCentre,
                                   .Flags = kStatusWindowFlags});
  tk::OpenWindow(kStatusWindow);
  return tk::CurrentWindow() == kStatusWindow;
}

void WriteAt(int row, std::string_view line) {
  Scr().GotoXY(1, row);
  Scr().Write(line);
}

// The old attribute is put back, so only the star blinks and not the text written after it.
void WriteStar(int row) {
  const uint8_t attr = Scr().Attr();
  Scr().GotoXY(kStarColumn, row);
  Scr().SetAttr(attr | kBlink);
  Scr().Write("*");
  Scr().SetAttr(attr);
}

void WriteBits(StatusVariant variant, bool english, unsigned status) {
  const auto& lines = StatusBitLines(variant, english);
  for (int bit = 0; bit < kStatusBits; ++bit) {
    const int row = kFirstBitRow + bit;
    WriteAt(row, lines[bit]);
    // Status 5 has bits 0 and 2 set and puts stars on rows 6 and 8.
    if (status & (1u << bit)) WriteStar(row);
  }
}

// Written from row 22 the last lines scroll the window up by three.
void WriteCounterTable(bool english) {
  Scr().WriteLn(CounterHeadingLine(english));
  const auto& lines = CounterLines(english);
  for (int i = 0; i < kCounterLines - 1; ++i) Scr().WriteLn(lines[i]);
  // Written without a line end, which would scroll the window once more.
  Scr().Write(lines[kCounterLines - 1]);
}

// The battery system table needs both VKR and MORV; every other context that gets here has the
// charger table. Only the battery system adds the counters, which follow at the cursor below the
// bit lines.
void WriteStatusTables(const HelpContextState& help, bool english) {
  const bool charger = HasHelpKeyword(help, "VKR");
  const bool batterySystem = charger && HasHelpKeyword(help, "MORV");
  const unsigned status = StatusWordOf(HelpKeywordValue(help, "ERR"));
  if (batterySystem) {
    WriteAt(kFirstBitRow - 1, BatteryHeadingLine(english));
    Scr().WriteLn();
    WriteBits(StatusVariant::BatterySystem, english, status);
  } else {
    const auto& heading = ChargerHeadingLines(english);
    for (int i = 0; i < static_cast<int>(heading.size()); ++i)
      WriteAt(kFirstHeadingRow + i, heading[i]);
    WriteBits(StatusVariant::Charger, english, status);
  }
  Scr().WriteLn();
  if (batterySystem) WriteCounterTable(english);
}

// A termination request counts as Esc, so the main loop can end the program at once.
uint16_t WaitForKey() {
  // The short wait lets a termination request be noticed even when no key comes.
  for (;;) {
    if (const uint16_t key = tk::NextKey()) return key;
    if (host::TerminationRequested()) return keys::kEsc;
    host::WaitForInput(kKeyWaitMs);
  }
}

void ShowStatusWindow(const ScreenSession& session) {
  const Settings& settings = session.settings;
  // Stays 0 if the window did not open, which is not Esc, so the parameter help still appears.
  uint16_t key = 0;
  if (OpenStatusWindow(settings.monoDisplay)) {
    Scr().WriteLn();
    // Other devices with an ERR keyword get the window without tables.
    if (HasHelpKeyword(session.help, "VKR") || HasHelpKeyword(session.help, "KDX|LADEN"))
      WriteStatusTables(session.help, settings.english);
    if (session.statusHelp.onShown) session.statusHelp.onShown();
    key = WaitForKey();
    tk::CloseWindow(kStatusWindow);
  }
  // Without memory for the window the toolkit has said so; go on to the parameters.
  if (tk::WindowDescriptor(kStatusWindow)) tk::DeleteWindow(kStatusWindow);
  if (key != keys::kEsc) tk::ShowHelp("PARAMS");
}

}  // namespace

// The bar before and the bar or colon after make it a whole-word match: "ERR" is found in
// "|ERR:4|" but not in "|ERRX|".
bool HasHelpKeyword(const HelpContextState& help, std::string_view name) {
  const std::string& context = help.text;
  const std::string open = "|" + std::string(name);
  return context.find(open + "|") != std::string::npos ||
         context.find(open + ":") != std::string::npos;
}

// From "|VKR|ERR:12|PARAMS|" the name ERR gives "12". A value at the end of the text needs no
// closing bar; a keyword without a colon gives an empty string.
std::string HelpKeywordValue(const HelpContextState& help, std::string_view name) {
  const std::string& context = help.text;
  const std::string open = "|" + std::string(name) + ":";
  const std::size_t at = context.find(open);
  if (at == std::string::npos) return {};
  const std::size_t from = at + open.size();
  const std::size_t end = context.find('|', from);
  return context.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// Takes the low 16 bits of a decimal number: "-1" gives 65535 and "65537" gives 1. Empty text,
// trailing characters or a number too large for long long give 0, so no bit is starred.
unsigned StatusWordOf(std::string_view value) {
  long long number = 0;
  const char* first = value.data();
  const char* last = first + value.size();
  // std::from_chars accepts a minus sign but no plus sign.
  if (first != last && *first == '+') ++first;
  const auto [ptr, ec] = std::from_chars(first, last, number);
  if (ec != std::errc{} || ptr != last) return 0;
  return static_cast<unsigned>(static_cast<unsigned long long>(number) & 0xFFFFu);
}

// The order of the tests matters: ERR wins over the rest, and PARAMS leads to the VIP topic only
// with vipHelp set. If no test fits, the whole context text is passed on as the topic.
void ShowStatusHelp(ScreenSession& session) {
  const int caller = tk::CurrentWindow();
  const Settings& settings = session.settings;
  if (HasHelpKeyword(session.help, "ERR")) {
    ShowStatusWindow(session);
  } else if (settings.vipHelp && HasHelpKeyword(session.help, "PARAMS")) {
    tk::ShowHelp("VIP");
  } else if (HasHelpKeyword(session.help, "ZTRTYP")) {
    tk::ShowHelp("ZTRTYP");
  } else {
    tk::ShowHelp(session.help.text);
  }
  tk::SelectWindow(caller);
}

}  // namespace mon
