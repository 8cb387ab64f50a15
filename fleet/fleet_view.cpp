#include "fleet/fleet_view.h"

#include "fleet/fleet_help.h"
#include "fleet/remote_pages.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/exit_hooks.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "platform/wait.h"
#include "toolkit/input_events.h"
#include "toolkit/markup_dialog.h"
#include "toolkit/mouse.h"

namespace fleet {
namespace {

// At most this many messages per pass: a flood of reports still lets keys through.
constexpr int kMessagesPerPass = 2000;

bool TakeMessages(FleetView& v, MessageSource& source, int64_t nowMs) {
  bool changed = false;
  BrokerMessage m;
  for (int i = 0; i < kMessagesPerPass && source.Next(m); ++i)
    changed |= TakeMessage(v.table, m.topic, m.payload, nowMs);
  return changed;
}

std::vector<std::string> Names(const std::vector<const ChargerRow*>& rows) {
  std::vector<std::string> names;
  names.reserve(rows.size());
  for (const ChargerRow* r : rows) names.push_back(r->name);
  return names;
}

void OpenPages(FleetView& v) {
  const auto it = v.table.rows.find(v.cursor.selectedName);
  if (it == v.table.rows.end()) return;
  if (v.monitorProgram.empty()) {
    v.texts.notice = v.texts.english ? "no monitor program beside this one"
                                     : "kein Monitor-Programm neben diesem";
    return;
  }
  std::vector<std::string> words = PassedOnWords(v.options);
  words.insert(words.begin(), {"--remote", ChargerUrl(v.broker, it->second.prefix)});
  const PagesRun run = RunRemotePages(v.monitorProgram, words);
  if (!run.started)
    v.texts.notice = run.error;
  else if (run.exitCode != 0)
    v.texts.notice =
        (v.texts.english ? "the pages ended with code " : "die Seiten endeten mit Code ") +
        std::to_string(run.exitCode);
}

void ShowFleetHelp(const FleetView& v) {
  const tk::HelpTextScope scope(FleetHelpDocument(v.texts.english));
  tk::TheMarkup().EnglishTexts = v.texts.english;
  tk::ShowHelp("");
}

// A press of the left button: on a row it selects it, on the selected row it opens it, on a
// key label it is that key. 0 when nothing is to do.
uint16_t ClickKey(FleetView& v, const std::vector<std::string>& names) {
  const host::MouseState m = tk::GetMouse();
  const bool pressed = (m.buttons & host::kMouseLeft) && !(v.mouseButtons & host::kMouseLeft);
  v.mouseButtons = m.buttons;
  if (!pressed) return 0;
  const int col = m.x / 8 + 1;
  const int row = m.y / 8 + 1;
  if (row >= kFirstRowLine && row < kFirstRowLine + kPageRows) {
    const int line = row - kFirstRowLine;
    if (v.cursor.top + line == v.cursor.selected) return keys::kEnter;
    SelectLine(v.cursor, line, names);
    return 0;
  }
  return KeyLabelAt(col, row);
}

// False when the key ends the view.
bool ActOnKey(FleetView& v, uint16_t key, const std::vector<std::string>& names) {
  v.texts.notice.clear();
  if (key == keys::kF10 || key == keys::kCtrlC) return false;
  if (key == keys::kF1)
    ShowFleetHelp(v);
  else if (key == keys::kEnter)
    OpenPages(v);
  else
    MoveCursor(v.cursor, key, names, kPageRows);
  return !tk::QuitRequested();
}

int MillisToNextSecond(int64_t nowMs) { return static_cast<int>(1000 - nowMs % 1000); }

}  // namespace

bool FleetPass(FleetView& v, MessageSource& source) {
  if (tk::QuitRequested() || host::TerminationRequested()) return false;
  const int64_t now = host::MonotonicMillis();
  TakeMessages(v, source, now);
  v.texts.brokerNote = source.Note(v.texts.english);
  const std::vector<const ChargerRow*> rows = SortedRows(v.table, now);
  const std::vector<std::string> names = Names(rows);
  FollowSelection(v.cursor, names, kPageRows);
  DrawFleet(v.texts, rows, v.cursor, now);
  uint16_t key = tk::NextKey();
  if (key == 0) key = ClickKey(v, names);
  if (key == 0) return true;
  const bool goOn = ActOnKey(v, key, names);
  if (!goOn) return false;
  // What the key changed is drawn at once.
  FollowSelection(v.cursor, names, kPageRows);
  DrawFleet(v.texts, rows, v.cursor, now);
  return true;
}

int RunFleetView(FleetView& v, MessageSource& source) {
  OpenFleetWindow();
  int code = 0;
  while (FleetPass(v, source)) {
    if (!source.Refusal().empty()) {
      code = kRefusedExitCode;
      break;
    }
    // The ages on the screen count seconds: one draw a second, else only for news or keys.
    if (!tk::AbortPending() && !host::KeyWaiting())
      host::WaitForInput(MillisToNextSecond(host::MonotonicMillis()));
  }
  CloseFleetWindow();
  if (code != 0) {
    // On the screen it stays visible after the end, as the monitor's errors do; stderr gets
    // it too where that is not the terminal.
    const std::string line = "fleet: " + host::Utf8ToCp437(source.Refusal());
    host::ActiveScreen().WriteLn(line);
    host::StderrMessage(line);
  }
  return code;
}

}  // namespace fleet
