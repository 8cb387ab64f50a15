#include "monitor/screens/page_preparation.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "monitor/core/device_kinds.h"
#include "monitor/core/settings.h"
#include "monitor/core/tag_table.h"
#include "monitor/screens/banner.h"
#include "monitor/screens/banner_entries.h"
#include "monitor/screens/charger_page.h"
#include "monitor/screens/data_log.h"
#include "monitor/screens/tag_file.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "toolkit/input_events.h"
#include "toolkit/markup_dialog.h"
#include "toolkit/string_helpers.h"
#include "toolkit/window_manager.h"

namespace mon {

namespace {

PagePreparation gPrep;

using host::Scr;

constexpr int kHintColumn = 2;
constexpr int kHintRow = 2;
constexpr int kZtrIntervalRow = 1;
constexpr int kIntervalRow = 2;
inline constexpr std::string_view kUnmarkedLabel = "o";
inline constexpr std::string_view kMarkedLabel = "X";
inline constexpr std::string_view kMarkingTopic = "MARKING";

struct KeyZone {
  int x, y;
  uint16_t key;
  const char* label;
};

// The key labels of the marking by device kind; a kind shares both languages unless it
// has an English and a German list.
struct KindZones {
  DeviceKind kind;
  std::vector<KeyZone> english, german;
};

const std::vector<KindZones>& MarkingKeyZones() {
  // clang-format off
  static const std::vector<KindZones> table = {
      {DeviceKind::Vkr,
       {{74, 20, keys::kF1, "<~F1~>"}, {73, 24, keys::kEsc, "<~ESC~>"}},
       {{74, 20, keys::kF1, "<~F1~>"}, {73, 24, keys::kEsc, "<~ESC~>"}}},
      {DeviceKind::KdxLaden,
       {{45, 4, keys::kF1, "help with ~F1~"}, {58, 4, keys::kEsc, " ~ESC~ to leave marking"}},
       {{45, 4, keys::kF1, "Hilfe mit ~F1~"}, {58, 4, keys::kEsc, "~ESC~ beendet Markieren"}}},
      {DeviceKind::KdxFahren,
       {{43, 24, keys::kF1, "help with ~F1~,"}, {56, 24, keys::kEsc, "  ~ESC~ to leave marking"},
        {1, 1, keys::kF2, ""}},
       {{43, 24, keys::kF1, "Hilfe mit ~F1~,"}, {56, 24, keys::kEsc, " ~ESC~ beendet Markieren"},
        {1, 1, keys::kF2, ""}}},
      {DeviceKind::Ztr,
       {{52, 1, keys::kF1, " help = ~F1~, "}, {64, 1, keys::kEsc, " leave with ~ESC~  "}},
       {{52, 1, keys::kF1, " Hilfe = ~F1~ "}, {64, 1, keys::kEsc, " Verlassen = ~ESC~ "}}},
  };
  // clang-format on
  return table;
}

// A kind without key labels still needs a way out of the marking.
const std::vector<KeyZone> kFallbackZones = {{1, 1, keys::kEsc, ""}};

const std::vector<KeyZone>& KeyZonesOf(DeviceKind kind, bool english) {
  const DeviceKind like = DeviceKindRowOf(kind).markingLabelsOf;
  const DeviceKind shared = like != DeviceKind::None ? like : kind;
  for (const KindZones& k : MarkingKeyZones())
    if (k.kind == shared) return english ? k.english : k.german;
  return kFallbackZones;
}

constexpr uint16_t kPassKeys[] = {'x', 'o', '1', '0'};

std::string_view Hint(bool english) {
  // clang-format off
  return english ? " Mark fields with RETURN-key, skip other fields with the tabulator.         "
                 : " Um Felder zu markieren RETURN dr\x81" "cken, andere mit Tabulator \x81"
                   "berspringen.  ";
  // clang-format on
}

bool IsZtr() { return CurrentKindRow().topRows; }

uint16_t FieldKey(int slot) { return static_cast<uint16_t>(kFieldKeyBase + slot); }

// The slot of a field key; 0 for other keys.
int FieldSlot(uint16_t key) {
  if (key <= kFieldKeyBase || key >= kFieldKeyBase + kMaxTagSlots) return 0;
  return key - kFieldKeyBase;
}

void LabelEntry(int slot, int n) {
  RelabelZone(FieldKey(slot), std::string(1, EntryLabel(n)), gPrep.zones);
}

void MarkField(int slot) {
  ActiveSlot(slot).marked = 1;
  const int n = TheSettings().bannerOn ? AddBannerEntry(slot) : 0;
  if (n > 0) {
    LabelEntry(slot, n);
  } else {
    RelabelZone(FieldKey(slot), kMarkedLabel, gPrep.zones);
  }
}

void UnmarkField(int slot) {
  ActiveSlot(slot).marked = 0;
  BannerEntries& banner = TheBannerEntries();
  if (TheSettings().bannerOn && banner.count > 0) {
    const int j = RemoveBannerEntry(slot);
    if (j > 0)
      for (int n = j; n <= banner.count; ++n) LabelEntry(BannerEntryAt(n).slot, n);
  }
  RelabelZone(FieldKey(slot), kUnmarkedLabel, gPrep.zones);
}

void AddMarkingZones() {
  for (int slot : gPrep.tabOrder) {
    const TagRecord& tag = ActiveSlot(slot);
    AddZone(tag.column, tag.row, FieldKey(slot), kUnmarkedLabel, gPrep.zones);
  }
}

void AddKeyZones() {
  for (const KeyZone& z : KeyZonesOf(CurrentDeviceKind(), TheSettings().english))
    AddZone(z.x, z.y, z.key, z.label, gPrep.zones);
  for (uint16_t key : kPassKeys) AddZone(1, 1, key, "", gPrep.zones);
}

void HandleMarkingKey(uint16_t key) {
  if (const int slot = FieldSlot(key)) {
    if (ActiveSlot(slot).marked) {
      UnmarkField(slot);
    } else {
      MarkField(slot);
    }
    return;
  }
  const int selected = FieldSlot(SelectedZoneKey(gPrep.zones));
  switch (key) {
    case '1':
    case 'x':
    case 'X':
      if (selected) MarkField(selected);
      break;
    case '0':
    case 'o':
    case 'O':
      if (selected) UnmarkField(selected);
      break;
    case keys::kF1:
      tk::ShowHelp(kMarkingTopic);
      break;
    default:
      break;
  }
}

void ReadTagFileOrMark() {
  const Settings& settings = TheSettings();
  const bool cursorShown = tk::CursorVisible();
  tk::HideCursor(false);
  Scr().GotoXY(kHintColumn, kHintRow);
  if (tk::PathExists(settings.tagFileName)) {
    ReadTagFile(settings.tagFileName, settings.bannerOn);
    tk::HideCursor(!cursorShown);
  } else {
    RunMarking();
  }
  FreeZones(gPrep.zones);
  if (settings.logOn || (settings.bannerOn && settings.tagFileName != kLastTagFile))
    WriteLastTagFile();
}

bool MarkingWanted() {
  const Settings& settings = TheSettings();
  return (settings.logOn || settings.bannerOn) && !MarkingDone(ActiveProfile());
}

}  // namespace

PagePreparation& ThePagePreparation() { return gPrep; }
void ResetPagePreparation() { gPrep = PagePreparation{}; }

std::vector<int> TabOrder() {
  const LinkProfile& profile = ActiveLinkProfile();
  std::vector<int> order;
  for (int s = 1; s <= profile.tagCount && s < LastSlot(profile); ++s)
    if (profile.table[static_cast<size_t>(s)].order > 0) order.push_back(s);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return profile.table[static_cast<size_t>(a)].order < profile.table[static_cast<size_t>(b)].order;
  });
  return order;
}

bool MarkingDone(int profile) {
  return profile >= 0 && static_cast<size_t>(profile) < gPrep.markingDone.size() &&
         gPrep.markingDone[static_cast<size_t>(profile)];
}

void RunMarking() {
  BannerEntries& banner = TheBannerEntries();
  banner.count = 0;
  banner.widePicture = false;
  if (!IsZtr()) Scr().Write(Hint(TheSettings().english));
  AddMarkingZones();
  const int profile = ActiveProfile();
  if (profile >= 0) {
    if (gPrep.markingDone.size() <= static_cast<size_t>(profile))
      gPrep.markingDone.resize(static_cast<size_t>(profile) + 1);
    gPrep.markingDone[static_cast<size_t>(profile)] = true;
  }
  tk::HideCursor(true);
  AddKeyZones();
  for (;;) {
    uint16_t key = 0;
    WaitEvent(key, gPrep.zones);
    if (key == keys::kEsc || tk::QuitRequested()) break;
    HandleMarkingKey(key);
  }
}

void PreparePage() {
  gPrep.tabOrder = TabOrder();
  if (MarkingWanted()) {
    InitZones(gPrep.zones);
    DrawChargerFrame(kVersionText);
    if (TheSettings().logOn) AskLogInterval(IsZtr() ? kZtrIntervalRow : kIntervalRow, gPrep.zones);
  }
  if (MarkingWanted()) ReadTagFileOrMark();
  DrawChargerFrame(kVersionText);
}

}  // namespace mon
