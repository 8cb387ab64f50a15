/*
 * Prepares a page around two draws of its frame: the first is the ground for the interval question
 * and the marking, the second leaves a clean page behind them. PreparePage leads and fills
 * tabOrder first, because the marking builds one zone per field from it. Field keys and command
 * keys then arrive through the same WaitEvent loop, and FieldSlot tells them apart. Marks are kept
 * in the tag table, while the banner entries decide which label a marked field shows. The zone
 * list lives in session.preparation, is set up by PreparePage and is freed once the marking or the
 * tag file is through.
 */
#include "monitor/screens/page_preparation.h"

#include "monitor/screens/screen_session.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "monitor/core/device_kinds.h"
#include "monitor/core/profile_lock.h"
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

using host::Scr;

constexpr int kHintColumn = 2;
constexpr int kHintRow = 2;
constexpr int kZtrIntervalRow = 1;
constexpr int kIntervalRow = 2;
inline constexpr std::string_view kUnmarkedLabel = "o";
inline constexpr std::string_view kMarkedLabel = "X";
inline constexpr std::string_view kMarkingTopic = "MARKING";

// A label on the screen and the key its zone stands for. An empty label at 1,1 gives a key a zone
// without showing anything.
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

// Built on the first call and kept for the whole run, so KeyZonesOf may return references into it.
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

// A kind whose row names another kind in markingLabelsOf borrows that kind's labels; None there
// means it uses its own. A kind found nowhere in the table gets the Esc zone alone.
const std::vector<KeyZone>& KeyZonesOf(DeviceKind kind, bool english) {
  const DeviceKind like = DeviceKindRowOf(kind).markingLabelsOf;
  const DeviceKind shared = like != DeviceKind::None ? like : kind;
  for (const KindZones& k : MarkingKeyZones())
    if (k.kind == shared) return english ? k.english : k.german;
  return kFallbackZones;
}

// Commands for the selected field; AddKeyZones gives them zones without labels.
constexpr uint16_t kPassKeys[] = {'x', 'o', '1', '0'};

std::string_view Hint(bool english) {
  // clang-format off
  return english ? " Mark fields with RETURN-key, skip other fields with the tabulator.         "
                 : " Um Felder zu markieren RETURN dr\x81" "cken, andere mit Tabulator \x81"
                   "berspringen.  ";
  // clang-format on
}

// Asks for the layout flag of the kind row, not for one kind, so it holds for any kind with its
// rows at the top.
bool IsZtr(const ScreenSession& session) { return CurrentKindRow(session.tags).topRows; }

// Slot 3 gets key 259. Field keys lie above all one-byte character codes, so none can be taken for
// 'x' or '1'.
uint16_t FieldKey(int slot) { return static_cast<uint16_t>(kFieldKeyBase + slot); }

// The slot of a field key; 0 for other keys.
int FieldSlot(uint16_t key) {
  // Key 256 itself would be slot 0, which here means no slot, so it is refused like the keys past
  // the table.
  if (key <= kFieldKeyBase || key >= kFieldKeyBase + kMaxTagSlots) return 0;
  return key - kFieldKeyBase;
}

void LabelEntry(ScreenSession& session, int slot, int n) {
  RelabelZone(FieldKey(slot), std::string(1, EntryLabel(n)), session.preparation.zones);
}

// Sets the mark first, whatever the banner does. The field shows its entry label if it got a
// banner entry, and X if the banner is off or AddBannerEntry returns 0.
void MarkField(ScreenSession& session, int slot) {
  ActiveSlot(session.tags, slot).marked = 1;
  const int n = session.settings.bannerOn
                    ? AddBannerEntry(session.banner, ActiveLinkProfile(session.tags), slot)
                    : 0;
  if (n > 0) {
    LabelEntry(session, slot, n);
  } else {
    RelabelZone(FieldKey(slot), kMarkedLabel, session.preparation.zones);
  }
}

// Takes the mark and any banner entry away. Entries behind the removed one move up, so their
// fields need new labels: if the second of four goes, j is 2 and the fields of entries 2 and 3 are
// relabelled.
void UnmarkField(ScreenSession& session, int slot) {
  ActiveSlot(session.tags, slot).marked = 0;
  BannerEntries& banner = session.banner;
  if (session.settings.bannerOn && banner.count > 0) {
    const int j = RemoveBannerEntry(session.banner, slot);
    if (j > 0)
      for (int n = j; n <= banner.count; ++n) LabelEntry(session, BannerEntryAt(banner, n).slot, n);
  }
  RelabelZone(FieldKey(slot), kUnmarkedLabel, session.preparation.zones);
}

// Zones are added in tab order, so the list runs by the tags' order values and not by slot number.
void AddMarkingZones(ScreenSession& session) {
  for (int slot : session.preparation.tabOrder) {
    const TagRecord& tag = ActiveSlot(session.tags, slot);
    AddZone(tag.column, tag.row, FieldKey(slot), kUnmarkedLabel, session.preparation.zones);
  }
}

void AddKeyZones(ScreenSession& session) {
  for (const KeyZone& z : KeyZonesOf(session.tags.deviceKind, session.settings.english))
    AddZone(z.x, z.y, z.key, z.label, session.preparation.zones);
  for (uint16_t key : kPassKeys) AddZone(1, 1, key, "", session.preparation.zones);
}

// A field key toggles its own field; the other keys act on the selected zone. If that zone is a
// key label, FieldSlot gives 0 and the mark commands do nothing. Esc does not get here, as
// RunMarking ends on it first.
void HandleMarkingKey(ScreenSession& session, uint16_t key) {
  if (const int slot = FieldSlot(key)) {
    if (ActiveSlot(session.tags, slot).marked) {
      UnmarkField(session, slot);
    } else {
      MarkField(session, slot);
    }
    return;
  }
  const int selected = FieldSlot(SelectedZoneKey(session.preparation.zones));
  switch (key) {
    case '1':
    case 'x':
    case 'X':
      if (selected) MarkField(session, selected);
      break;
    case '0':
    case 'o':
    case 'O':
      if (selected) UnmarkField(session, selected);
      break;
    case keys::kF1: tk::ShowHelp(kMarkingTopic); break;
    default: break;
  }
}

void ReadTagFileOrMark(ScreenSession& session) {
  const Settings& settings = session.settings;
  const bool cursorShown = tk::CursorVisible();
  tk::HideCursor(false);
  // RunMarking writes its hint at the cursor, so the position must be set before it is called.
  Scr().GotoXY(kHintColumn, kHintRow);
  if (tk::PathExists(settings.tagFileName)) {
    ReadTagFile(session.banner, ActiveLinkProfile(session.tags), settings.tagFileName,
                settings.bannerOn);
    // Only this branch puts the cursor back as it was; RunMarking hides it for the marking.
    tk::HideCursor(!cursorShown);
  } else {
    RunMarking(session);
  }
  // With logging on, the last tag file is written in either case. With the banner alone it is
  // skipped when the marks came from that very file.
  FreeZones(session.preparation.zones);
  if (settings.logOn || (settings.bannerOn && settings.tagFileName != kLastTagFile))
    WriteLastTagFile(session);
}

bool MarkingWanted(ScreenSession& session) {
  const Settings& settings = session.settings;
  return (settings.logOn || settings.bannerOn) &&
         !MarkingDone(session.preparation, session.tags.activeProfile);
}

// The frame of the active profile, which the receiver then keeps to.
void DrawPage(ScreenSession& session) {
  DrawChargerFrame(session, kVersionText);
  LockPageProfile(session.tags, session.receiver);
}

}  // namespace

// Slots with equal order keep their slot sequence: orders 20, 0, 10, 20 in slots 1 to 4 give 3, 1,
// 4. The loop stops before LastSlot even if tagCount is larger.
std::vector<int> TabOrder(const TagTableState& tags) {
  const LinkProfile& profile = ActiveLinkProfile(tags);
  std::vector<int> order;
  for (int s = 1; s <= profile.tagCount && s < LastSlot(profile); ++s)
    if (profile.table[static_cast<size_t>(s)].order > 0) order.push_back(s);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return profile.table[static_cast<size_t>(a)].order <
           profile.table[static_cast<size_t>(b)].order;
  });
  return order;
}

// The vector grows only as far as needed, so a number beyond its end, like a negative one, means
// not done.
bool MarkingDone(const PagePreparation& prep, int profile) {
  return profile >= 0 && static_cast<size_t>(profile) < prep.markingDone.size() &&
         prep.markingDone[static_cast<size_t>(profile)];
}

// Needs the zone list set up, tabOrder filled and the cursor at the place of the hint. Banner
// entries of an earlier marking are dropped first, so numbering starts afresh.
void RunMarking(ScreenSession& session) {
  BannerEntries& banner = session.banner;
  banner.count = 0;
  banner.widePicture = false;
  if (!IsZtr(session)) Scr().Write(Hint(session.settings.english));
  AddMarkingZones(session);
  const int profile = session.tags.activeProfile;
  if (profile >= 0) {
    // Profile 3 on an empty vector makes it four long, with 0 to 2 still false.
    if (session.preparation.markingDone.size() <= static_cast<size_t>(profile))
      session.preparation.markingDone.resize(static_cast<size_t>(profile) + 1);
    // Set before the first key is read, so leaving at once with Esc also counts as done.
    session.preparation.markingDone[static_cast<size_t>(profile)] = true;
  }
  tk::HideCursor(true);
  AddKeyZones(session);
  for (;;) {
    uint16_t key = 0;
    WaitEvent(key, session.preparation.zones);
    if (key == keys::kEsc || tk::QuitRequested()) break;
    HandleMarkingKey(session, key);
  }
}

void PreparePage(ScreenSession& session) {
  session.preparation.tabOrder = TabOrder(session.tags);
  if (MarkingWanted(session)) {
    InitZones(session.preparation.zones);
    DrawPage(session);
    const int row = IsZtr(session) ? kZtrIntervalRow : kIntervalRow;
    if (session.settings.logOn) AskLogInterval(session, row, session.preparation.zones);
  }
  // Tested anew, so that a setting or profile changed during the interval question counts.
  if (MarkingWanted(session)) ReadTagFileOrMark(session);
  // Drawn on every path; after a marking it replaces the page that carried the hint and the zone
  // labels.
  DrawPage(session);
}

}  // namespace mon
