#include "fleet/fleet_screen.h"

#include <cmath>
#include <cstdio>

#include "cm_version.h"
#include "fleet/main_values.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "toolkit/hot_zones.h"
#include "toolkit/window_manager.h"

namespace fleet {
namespace {

constexpr uint8_t kTextAttr = 0x07;
constexpr uint8_t kHeadAttr = 0x0F;
constexpr uint8_t kSelectedAttr = 0x70;
constexpr uint8_t kAlarmAttr = 0x0C;
constexpr int kFleetWindow = 1;

// Screen columns of the table's fields: first column and width.
struct Field {
  int col;
  int width;
  bool right;
};
constexpr Field kMark{3, 1, false};
constexpr Field kName{5, 14, false};
constexpr Field kState{20, 7, false};
constexpr Field kProfile{28, 8, false};
constexpr Field kValues[kMainValueCount] = {{37, 8, true},
                                            {46, 8, true},
                                            {55, 8, true},
                                            {64, 8, true}};
constexpr Field kAge{73, 6, true};

struct KeyLabel {
  uint16_t key;
  int x;  // in the window's text area
  const char* english;
  const char* german;
};
constexpr KeyLabel kKeyLabels[] = {
    {keys::kF1, 2, "<~F1~> help", "<~F1~> Hilfe"},
    {keys::kEnter, 16, "<~Enter~> pages", "<~Enter~> Seiten"},
    {keys::kPgDn, 34, "<~PgUp~/~PgDn~> page", "<~PgUp~/~PgDn~> bl\x84ttern"},
    {keys::kF10, 58, "<~F10~> quit", "<~F10~> Ende"},
};

tk::ZoneList& Zones() {
  static tk::ZoneList zones;
  return zones;
}

host::Screen& Scr() { return host::ActiveScreen(); }

void PutText(int col, int row, const std::string& text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i)
    Scr().Put(col + static_cast<int>(i), row, host::Cell{static_cast<uint8_t>(text[i]), attr});
}

std::string Fit(std::string text, const Field& f) {
  if (static_cast<int>(text.size()) > f.width) {
    text.resize(f.width);
    text.back() = '~';  // cut: the whole name is in the remote pages' title
  }
  const std::string pad(f.width - text.size(), ' ');
  return f.right ? pad + text : text + pad;
}

void PutField(const Field& f, int row, const std::string& text, uint8_t attr) {
  PutText(f.col, row, Fit(text, f), attr);
}

void Rule(int row, uint8_t left, uint8_t right) {
  Scr().Put(1, row, {left, kTextAttr});
  for (int col = 2; col < host::kScreenCols; ++col) Scr().Put(col, row, {0xC4, kTextAttr});
  Scr().Put(host::kScreenCols, row, {right, kTextAttr});
}

void ClearLine(int row, uint8_t attr) {
  for (int col = 2; col < host::kScreenCols; ++col) Scr().Put(col, row, {' ', attr});
}

const ChargerRow* SelectedRow(const std::vector<const ChargerRow*>& rows,
                              const TableCursor& cursor) {
  return cursor.selected < static_cast<int>(rows.size()) ? rows[cursor.selected] : nullptr;
}

void DrawTitle(const ScreenTexts& texts) {
  ClearLine(2, kTextAttr);
  const std::string head =
      std::string(texts.english ? " FLEET - chargers of " : " FLOTTE - Ladeger\x84te von ");
  std::string where = host::Utf8ToCp437(texts.title);
  const std::string version = "Version " CM_VERSION_TEXT " ";
  const size_t room = 78 - head.size() - version.size() - 1;
  if (where.size() > room) where = where.substr(0, room - 1) + "~";
  PutText(2, 2, head + where, kTextAttr);
  PutText(host::kScreenCols - static_cast<int>(version.size()), 2, version, kTextAttr);
}

void DrawHead(const ScreenTexts& texts, const ChargerRow* selected) {
  const int row = 4;
  ClearLine(row, kHeadAttr);
  PutField(kName, row, texts.english ? "name" : "Name", kHeadAttr);
  PutField(kState, row, texts.english ? "state" : "Zustand", kHeadAttr);
  PutField(kProfile, row, texts.english ? "profile" : "Profil", kHeadAttr);
  // The columns of the selected row's kind: another kind's rows show their own values.
  const MainValueChoice& choice = MainValuesOf(selected ? selected->profile : "");
  for (int i = 0; i < kMainValueCount; ++i)
    PutField(kValues[i], row,
             texts.english ? choice.columns[i].header : choice.columns[i].headerGerman, kHeadAttr);
  PutField(kAge, row, texts.english ? "age" : "Alter", kHeadAttr);
}

void DrawRow(const ChargerRow& r, int row, bool selected, bool english, int64_t nowMs) {
  const uint8_t attr = selected ? kSelectedAttr : kTextAttr;
  ClearLine(row, attr);
  const bool alarm = HasAlarm(r, nowMs);
  PutField(kMark, row, alarm ? "!" : "", alarm && !selected ? kAlarmAttr : attr);
  PutField(kName, row, host::Utf8ToCp437(r.name), attr);
  PutField(kState, row, StateText(StateOf(r, nowMs), english), attr);
  PutField(kProfile, row, host::Utf8ToCp437(r.profile), attr);
  const MainValueChoice& choice = MainValuesOf(r.profile);
  for (int i = 0; i < kMainValueCount; ++i)
    PutField(kValues[i], row, ValueText(r, choice.columns[i].tag, choice.columns[i].decimals),
             attr);
  PutField(kAge, row, AgeText(ReportAgeMs(r, nowMs)), attr);
}

struct Counts {
  int alarms = 0, offline = 0, silent = 0;
};

Counts CountRows(const std::vector<const ChargerRow*>& rows, int64_t nowMs) {
  Counts c;
  for (const ChargerRow* r : rows) {
    c.alarms += HasAlarm(*r, nowMs);
    const ChargerState state = StateOf(*r, nowMs);
    c.offline += state == ChargerState::Offline;
    c.silent += state == ChargerState::Silent;
  }
  return c;
}

void DrawSummary(const ScreenTexts& texts, const std::vector<const ChargerRow*>& rows,
                 const TableCursor& cursor, int64_t nowMs) {
  const int row = 23;
  ClearLine(row, kTextAttr);
  const Counts c = CountRows(rows, nowMs);
  char line[100];
  std::snprintf(line, sizeof line,
                texts.english ? "%zu chargers, %d with alarm, %d offline, %d silent"
                              : "%zu Ladeger\x84te, %d mit Alarm, %d offline, %d stumm",
                rows.size(), c.alarms, c.offline, c.silent);
  const std::string& note = texts.brokerNote.empty() ? texts.notice : texts.brokerNote;
  PutText(3, row, note.empty() ? std::string(line) : note.substr(0, 60), kTextAttr);
  if (rows.empty()) return;
  const int last = std::min<int>(cursor.top + kPageRows, static_cast<int>(rows.size()));
  std::snprintf(line, sizeof line, texts.english ? "%d-%d of %zu" : "%d-%d von %zu", cursor.top + 1,
                last, rows.size());
  const std::string range = line;
  PutText(host::kScreenCols - 1 - static_cast<int>(range.size()), row, range, kTextAttr);
}

void DrawEmpty(const ScreenTexts& texts) {
  PutText(5, kFirstRowLine + 1, texts.english ? "Waiting for chargers" : "Warte auf Ladeger\x84te",
          kTextAttr);
}

}  // namespace

std::string StateText(ChargerState state, bool english) {
  switch (state) {
    case ChargerState::Online: return "online";
    case ChargerState::Offline: return "offline";
    case ChargerState::Silent: return english ? "silent" : "stumm";
    case ChargerState::Unknown: break;
  }
  return "-";
}

std::string AgeText(std::optional<int64_t> ageMs) {
  if (!ageMs) return "-";
  const int64_t s = *ageMs / 1000;
  char text[32];
  if (s < 60)
    std::snprintf(text, sizeof text, "%lld s", static_cast<long long>(s));
  else if (s < 3600)
    std::snprintf(text, sizeof text, "%lld min", static_cast<long long>(s / 60));
  else
    std::snprintf(text, sizeof text, "%lld h",
                  static_cast<long long>(std::min<int64_t>(s / 3600, 99999)));
  return text;
}

std::string ValueText(const ChargerRow& row, const char* tag, int decimals) {
  const auto it = row.values.find(tag);
  if (it == row.values.end()) return "";
  if (!it->second || !std::isfinite(*it->second)) return "-";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, *it->second);
  // A value wider than its column shows as the page shows an overflow.
  return std::string(text).size() > 8 ? std::string(8, '*') : std::string(text);
}

void OpenFleetWindow() {
  tk::DefineWindow(kFleetWindow, {.X1 = 1,
                                  .Y1 = 1,
                                  .X2 = host::kScreenCols,
                                  .Y2 = host::kScreenRows,
                                  .Colour = kTextAttr,
                                  .Frame = tk::kSingleFrame,
                                  .FrameAttr = kTextAttr,
                                  .TitleAttr = kTextAttr,
                                  .FooterAttr = kTextAttr,
                                  .Flags = tk::ClearOnOpen | tk::SaveUnder | tk::Framed});
  tk::OpenWindow(kFleetWindow);
  tk::HideCursor(true);
}

void CloseFleetWindow() {
  tk::FreeZones(Zones());
  tk::CloseWindow(kFleetWindow);
  tk::DeleteWindow(kFleetWindow);
  tk::SelectWindow(0);
}

void DrawKeyLabels(bool english) {
  tk::ZoneList& zones = Zones();
  tk::FreeZones(zones);
  tk::InitZones(zones);
  for (const KeyLabel& label : kKeyLabels)
    tk::AddZone(label.x, kKeyLine - 1, label.key, english ? label.english : label.german, zones);
  // Nothing stays selected: the labels are for the mouse; keys act directly.
  zones.Selected = zones.Count() + 1;
  host::ActiveScreen().SetAttr(kTextAttr);
  tk::DrawZones(zones);
}

void DrawFleet(const ScreenTexts& texts, const std::vector<const ChargerRow*>& rows,
               const TableCursor& cursor, int64_t nowMs) {
  DrawTitle(texts);
  Rule(3, 0xC3, 0xB4);
  DrawHead(texts, SelectedRow(rows, cursor));
  Rule(5, 0xC3, 0xB4);
  for (int line = 0; line < kPageRows; ++line) {
    const int index = cursor.top + line;
    const int row = kFirstRowLine + line;
    if (index < static_cast<int>(rows.size()))
      DrawRow(*rows[index], row, index == cursor.selected, texts.english, nowMs);
    else
      ClearLine(row, kTextAttr);
  }
  if (rows.empty()) DrawEmpty(texts);
  Rule(kFirstRowLine + kPageRows, 0xC3, 0xB4);
  DrawSummary(texts, rows, cursor, nowMs);
  ClearLine(kKeyLine, kTextAttr);
  DrawKeyLabels(texts.english);
}

uint16_t KeyLabelAt(int col, int row) {
  // Zones count from the window's text area, one cell in from the frame.
  for (const tk::HotZone& z : Zones().zones)
    if (z.Y + 1 == row && col >= z.X + 1 && col < z.X + 1 + z.Width) return z.Key;
  return 0;
}

}  // namespace fleet
