#include "toolkit/input_fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/keys.h"
#include "toolkit/hot_zones.h"
#include "toolkit/input_events.h"
#include "toolkit/string_helpers.h"

namespace tk {
namespace {

// Characters a DOS file name cannot hold (they separate paths, lists and redirections).
bool FileNameChar(int c) {
  switch (c) {
    case '+':
    case '/':
    case ';':
    case '<':
    case '>':
    case '\\':
    case 0xB3: return false;
    default: return true;
  }
}

// A cell shows one character; "~" must be doubled or the label would read it as a marker.
std::string CellLabel(char c) { return c == '~' ? std::string("~~") : std::string(1, c); }

void SetCellLabel(HotZone& z, char c) {
  z.Label = CellLabel(c);
  z.Width = 1;
}

// The field cell the selection stands on (1-based), or 0 when it is elsewhere.
int SelectedCell(const ZoneList& field, int width) {
  return field.Selected >= 1 && field.Selected <= width ? field.Selected : 0;
}

bool IsNavigationKey(uint16_t key) {
  return key == keys::kTab || key == keys::kShiftTab || key == keys::kUp || key == keys::kDown ||
         key == keys::kLeft || key == keys::kRight;
}

bool SelectionOutside(const ZoneList& field) { return field.Selected > field.Count(); }

// A quit request ends the edit as F10, whatever key the wait was handling when it came;
// the queued F10 is taken with it so that the caller sees it only once.
void TakeQuitRequest(uint16_t& key) {
  if (key == keys::kF10 || !QuitRequested()) return;
  auto& queue = TheInput().KeyQueue;
  const auto f10 = std::find(queue.begin(), queue.end(), keys::kF10);
  if (f10 != queue.end()) queue.erase(f10);
  key = keys::kF10;
}

// ---- text field ----

struct TextEdit {
  std::string& text;
  int width;
  uint8_t flags;
  bool insertMode = false;
  bool firstKey = true;
  bool fileName() const { return (flags & kEditFileName) != 0; }
};

void BuildTextZones(ZoneList& field, int column, int row, const TextEdit& e) {
  InitZones(field);
  for (int pos = 1; pos <= e.width; ++pos)
    AddZone(column + pos - 1, row, static_cast<uint16_t>(kTextCellKey + pos),
            CellLabel(e.text[pos - 1]), field);
  for (int c = 32; c <= 255; ++c)
    if (!e.fileName() || FileNameChar(c)) AddZone(1, 1, static_cast<uint16_t>(c), "", field);
  AddZone(1, 1, keys::kBackspace, "", field);
  AddZone(1, 1, keys::kIns, "", field);
  AddZone(1, 1, keys::kDel, "", field);
}

void RelabelTextCells(ZoneList& field, const TextEdit& e) {
  for (int pos = 1; pos <= e.width; ++pos) {
    HotZone& z = field.zones[pos - 1];
    const char c = e.text[pos - 1];
    SetCellLabel(z, c);
    z.Enabled = !(e.fileName() && c == '.');
  }
  field.Drawn = false;
}

// The end of the part that a first key at position 1 clears: the "." in file-name mode.
int ClearEnd(const TextEdit& e) {
  if (e.fileName()) {
    const size_t dot = e.text.find('.');
    if (dot != std::string::npos) return static_cast<int>(dot);
  }
  return e.width;
}

void TypeCharacter(TextEdit& e, int pos, char c) {
  if (pos == 1 && e.width >= 2) {
    const bool firstKeyClears = (e.flags & kEditFirstKeyClears) != 0;
    if ((firstKeyClears && e.firstKey) || (!firstKeyClears && e.text[1] == ' '))
      for (int i = 2; i <= ClearEnd(e); ++i) e.text[i - 1] = ' ';
  }
  if (e.insertMode) {
    e.text.insert(e.text.begin() + (pos - 1), c);
    e.text.pop_back();
  } else {
    e.text[pos - 1] = c;
  }
  PushKey(pos < e.width ? keys::kRight : keys::kEnter);
}

void HandleTextKey(uint16_t& key, TextEdit& e, ZoneList& field) {
  const int pos = SelectedCell(field, e.width);
  if (key == keys::kBackspace) {
    if (pos > 1) {
      e.text.erase(static_cast<size_t>(pos - 2), 1);
      e.text.push_back(' ');
      PushKey(keys::kLeft);
    }
  } else if (key == keys::kDel) {
    // Outside the field there is nothing under the cursor: the field stays as it is.
    if (pos >= 1) {
      e.text.erase(static_cast<size_t>(pos - 1), 1);
      e.text.push_back(' ');
    }
    key = 0;
  } else if (key == keys::kIns) {
    e.insertMode = !e.insertMode;
    key = 0;
  } else if (key == '.' && e.fileName() && e.text.find('.') != std::string::npos) {
    const int after = static_cast<int>(e.text.find('.')) + 2;
    if (after <= e.width) field.Selected = after;
  } else if (key >= 32 && key <= 255 && pos >= 1) {
    TypeCharacter(e, pos, static_cast<char>(key));
  }
}

bool EndsTextEdit(uint16_t key, const ZoneList& field) {
  return key > 255 || key == keys::kEnter || key == keys::kEsc || SelectionOutside(field);
}

// ---- number field ----

constexpr uint16_t kNumberKeys[] = {
    keys::kEnter, '0', '1', '2', '3', '4', '5',        '6',
    '7',          '8', '9', '+', '-', ' ', keys::kEsc, keys::kBackspace};

void BuildNumberZones(ZoneList& field, int column, int row, const std::string& content) {
  InitZones(field);
  const int n = static_cast<int>(content.size());
  for (int pos = 1; pos <= n; ++pos) {
    const char c = content[pos - 1];
    const uint16_t key = c == '.' ? uint16_t{'.'} : static_cast<uint16_t>(kNumberCellKey + pos);
    AddZone(column + pos - 1, row, key, CellLabel(c), field);
  }
  for (uint16_t key : kNumberKeys) AddZone(1, 1, key, "", field);
}

void RelabelNumberCells(ZoneList& field, const std::string& content) {
  for (size_t i = 0; i < content.size(); ++i) SetCellLabel(field.zones[i], content[i]);
  field.Drawn = false;
}

struct NumberEdit {
  std::string content;
  int cells() const { return static_cast<int>(content.size()); }
  size_t point() const { return content.find('.'); }
};

// After a typed cell: Tab moves on, or ends the edit on the last cell.
void Advance(uint16_t& key, int pos, const NumberEdit& e) {
  if (pos < e.cells()) {
    PushKey(keys::kTab);
    key = 0;
  } else {
    key = keys::kTab;
  }
}

void TypeDigit(uint16_t& key, int pos, NumberEdit& e, ZoneList& field) {
  if (e.content[pos - 1] == '.') {
    if (pos == e.cells()) {  // nothing to write after a closing point
      key = 0;
      return;
    }
    field.Selected = ++pos;
  }
  if (pos < e.cells() && e.content[pos] == ' ')
    for (int i = pos + 1; i <= e.cells(); ++i)
      if (e.content[i - 1] != '.') e.content[i - 1] = ' ';
  e.content[pos - 1] = static_cast<char>(key);
  Advance(key, pos, e);
}

void TypeSign(uint16_t& key, int pos, NumberEdit& e) {
  const size_t point = e.point();
  if (point == std::string::npos || static_cast<size_t>(pos - 1) < point)
    e.content[pos - 1] = static_cast<char>(key);
  Advance(key, pos, e);
}

void TypePoint(uint16_t& key, int pos, NumberEdit& e, ZoneList& field) {
  key = 0;
  const size_t point = e.point();
  if (point == std::string::npos) return;
  for (size_t i = static_cast<size_t>(pos - 1); i < point; ++i) e.content[i] = ' ';
  field.Selected = static_cast<int>(point) + 1;
  AlignNumberText(e.content);
  PushKey(keys::kTab);
}

void RubOut(uint16_t& key, int pos, NumberEdit& e, ZoneList& field) {
  key = 0;
  if (pos <= 1) return;
  field.Selected = --pos;
  // The point belongs to the picture; rubbing it out would scale the number.
  if (e.content[pos - 1] != '.') e.content[pos - 1] = ' ';
}

bool IsNumberCellKey(uint16_t key, int cells) {
  return key > kNumberCellKey && key <= kNumberCellKey + cells;
}

void HandleNumberKey(uint16_t& key, NumberEdit& e, ZoneList& field) {
  const int pos = SelectedCell(field, e.cells());
  if (IsNumberCellKey(key, e.cells())) {
    key = 0;  // a click on a cell only places the cursor
  } else if (pos == 0) {
    return;
  } else if (key >= '0' && key <= '9') {
    TypeDigit(key, pos, e, field);
  } else if (key == '+' || key == '-' || key == ' ') {
    TypeSign(key, pos, e);
  } else if (key == '.') {
    TypePoint(key, pos, e, field);
  } else if (key == keys::kBackspace) {
    RubOut(key, pos, e, field);
  }
}

// A decimal real made of the whole text: sign, digits, at most one point.
bool ConvertReal(const std::string& text, double& value) {
  std::string_view s = text;
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || s.front() == '+' || s.front() == '-') return false;
  double parsed = 0;
  const auto [end, ec] =
      std::from_chars(s.data(), s.data() + s.size(), parsed, std::chars_format::fixed);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(parsed)) return false;
  value = negative ? -parsed : parsed;
  return true;
}

}  // namespace

void WaitWithSurroundings(uint16_t& key, ZoneList& field, ZoneList& surroundings) {
  EventWaitSettings& settings = TheWaitSettings();
  const EventWaitSettings saved = settings;
  const int own = field.Count();
  settings.ZoneLimit = own;
  settings.ReturnOnAnyEvent = false;  // the field needs a wait that blocks
  LinkZones(field, surroundings);
  do {
    WaitEvent(key, field);
  } while (key == 0 && field.Selected <= own && !QuitRequested());
  // A move out of the field is handed on as its key; a click selects the zone it hit.
  const bool clickedOut = !IsNavigationKey(key) && field.Selected > own &&
                          field.Selected <= field.Count();
  const int outsideIndex = field.Selected - own;
  UnlinkZones(own, field);
  if (clickedOut) {
    surroundings.Selected = outsideIndex;
    surroundings.Drawn = false;
  }
  settings.ZoneLimit = saved.ZoneLimit;
  settings.ReturnOnAnyEvent = saved.ReturnOnAnyEvent;
}

void EditText(uint16_t& key, int column, int row, std::string& text, uint8_t flags,
              ZoneList& surroundings) {
  const std::string start = text;
  TextEdit edit{text, static_cast<int>(text.size()), flags};
  ZoneList field;
  BuildTextZones(field, column, row, edit);
  do {
    RelabelTextCells(field, edit);
    WaitWithSurroundings(key, field, surroundings);
    TakeQuitRequest(key);
    if (!SelectionOutside(field)) HandleTextKey(key, edit, field);
    edit.firstKey = false;
  } while (!EndsTextEdit(key, field));
  if (key == keys::kEsc) text = start;
  FreeZones(field);
}

void EditNumber(uint16_t& key, double& value, int column, int row, std::string_view picture,
                ZoneList& surroundings) {
  NumberEdit edit{FormatPicture(value, picture)};
  ZoneList field;
  BuildNumberZones(field, column, row, edit.content);
  do {
    RelabelNumberCells(field, edit.content);
    WaitWithSurroundings(key, field, surroundings);
    TakeQuitRequest(key);
    if (key == keys::kF10) {  // F10 leaves only the field
      key = keys::kEsc;
      TheInput().QuitFlag = false;
    } else if (!SelectionOutside(field)) {
      HandleNumberKey(key, edit, field);
    }
  } while (key == 0 && !SelectionOutside(field));
  FreeZones(field);
  if (key == keys::kEsc) return;
  if (!ConvertReal(StripBlanks(edit.content), value)) key = keys::kEsc;
}

void AlignNumberText(std::string& text) {
  const size_t length = text.size();
  const size_t point = text.find('.');
  std::string packed = StripBlanks(text);
  const size_t packedPoint = packed.find('.');
  if (point != std::string::npos && packedPoint < point) packed.insert(0, point - packedPoint, ' ');
  if (packed.size() < length) packed.append(length - packed.size(), ' ');
  text = packed;
}

}  // namespace tk
