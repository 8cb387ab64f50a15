/*
 * Runs a modal file chooser in a text window. SelectFile resets the shared state, goes to the
 * default name's directory, reads it and hands over to RunFileDialog, which alternates between
 * SelectionLoop and CheckName until a name is accepted or the user gives up. Each turn of the
 * selection loop rebuilds the zones from the state, waits for one key and lets HandleKey change
 * the state, so a change shows at the next turn without drawing code of its own. Moves change the
 * current drive and directory, which stay changed after the dialog closes, and a name picked from
 * the list is relative to them.
 */
#include "toolkit/file_dialog.h"

#include <algorithm>

#include "platform/dos_files.h"
#include "platform/exit_hooks.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/wait.h"
#include "toolkit/input_events.h"
#include "toolkit/input_fields.h"
#include "toolkit/markup_dialog.h"
#include "toolkit/string_helpers.h"
#include "toolkit/window_manager.h"

namespace tk {
namespace {

constexpr int kWindow = 10;
constexpr uint8_t kWindowColour = 0x1F;
constexpr uint8_t kZoneColour = 0x0F;  // zones stand on black inside the blue window
constexpr int kIdleWaitMs = 50;
// An 8.3 name: 8 characters, the point and 3 more.
constexpr size_t kNameLength = 12;
// The rows between the borders that DrawBox puts at 4 and 14 for the file list.
constexpr int kFileRows = 9;
constexpr int kListRows = 3;  // mask and drive rows
// One less than the rows shown, so that one row of the old page stays in view.
constexpr int kFilePage = 8;
constexpr int kDirWidth = 35;

// Zone keys.
constexpr uint16_t kOk = 10;
// Alt-O, an empty zone at the place of the OK button; SelectionLoop turns it into kOk.
constexpr uint16_t kAltO = 0x1800;
constexpr uint16_t kNameField = 0x1FF;
// In each list the up arrow has the base key, row n has base + n and the down arrow ends the
// range, so a handler gets the row by subtraction: 0x103 - 0x100 is row 3. kNameField at 0x1FF
// lies just outside the file range and must stay there.
constexpr uint16_t kFileUp = 0x100;
constexpr uint16_t kFileDown = 0x1FE;
constexpr uint16_t kMaskUp = 0x200;
constexpr uint16_t kMaskDown = 0x2FE;
constexpr uint16_t kDriveUp = 0x300;
constexpr uint16_t kDriveDown = 0x3FE;
constexpr uint16_t kCurrentDir = 0x400;

// Both language tables fill this by position, so a new member needs its text at the same place in
// each of them.
struct Texts {
  const char* load;
  const char* save;
  const char* select;
  const char* filenames;
  const char* filter;
  const char* drive;
  const char* notFound;
  const char* dirNotFound;
  const char* notFoundAbort;
  const char* newSelection;
  const char* exists;
  const char* existsAbort;
  const char* overwrite;
};

// clang-format off
constexpr Texts kEnglish{"Load file", "Save file", "Select file",
                         "  filenames:       ", "    filter:      ", "drive:",
                         "File not found : (", "Directory not found : (",
                         "-----Abbort------", "--new selection--",
                         "File exists : (", "-----Abbort------", "----overwrite----"};
// The literal is split after \x81 because a hex escape takes all hex digits that follow, and the b
// and e of "berschreiben" would be swallowed.
constexpr Texts kGerman{"File laden", "File speichern", "File w\x84hlen",
                        "  Filenamen:       ", "    Filter:      ", "Laufw:",
                        "File nicht gefunden : (", "Directory nicht gefunden : (",
                        "---Abbruch----", "-neue Auswahl-",
                        " File existiert : (", "----Abbruch----", "-\x81" "berschreiben-"};
// clang-format on

const Texts& T() { return TheMarkup().EnglishTexts ? kEnglish : kGerman; }

using host::Scr;

bool Has(const FileDialogState& s, uint8_t flag) { return (s.flags & flag) != 0; }
bool DirectoryMode(const FileDialogState& s) { return Has(s, file_flags::kDirectoryMode); }
bool MaskBox(const FileDialogState& s) { return !Has(s, file_flags::kNoMaskBox); }
bool IsDirectory(const FileEntry& e) { return (e.attr & kDirAttr) != 0; }

void Beep() { Scr().WriteChar(7); }

uint8_t Upper(uint8_t c) {
  return static_cast<uint8_t>(UpperStr(std::string(1, static_cast<char>(c)))[0]);
}

// Names may hold "~" (host aliases do); in a zone label it must be doubled.
std::string Label(std::string_view text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '~') out += '~';
  }
  return out;
}

// ---- masks ----

// Name part padded to 8 and extension padded to 3; without "." the extension is "*".
struct NameParts {
  std::string name, ext;
};

// Cuts at the first point and brings both parts to a fixed width, so that PartMatches can compare
// place by place. "readme.html" gives "README  " and "HTM", as longer parts are cut too.
NameParts SplitForMatch(std::string_view text) {
  const size_t dot = text.find('.');
  std::string name(text.substr(0, dot));
  std::string ext = dot == std::string_view::npos ? std::string("*")
                                                  : std::string(text.substr(dot + 1));
  name.resize(8, ' ');
  ext.resize(3, ' ');
  return {UpperStr(name), UpperStr(ext)};
}

// A "*" stands for itself and the rest of its part.
void SpreadStars(std::string& part) {
  // Whatever stood after the star is overwritten: "A*C     " becomes "A*******", so the C no
  // longer counts.
  const size_t star = part.find('*');
  if (star != std::string::npos) std::fill(part.begin() + static_cast<long>(star), part.end(), '*');
}

// Both parts must have the same length, which SplitForMatch provides. A "?" needs a real
// character: "A?" matches "AB" but not "A", which has a blank in that place.
bool PartMatches(const std::string& mask, const std::string& name) {
  for (size_t i = 0; i < mask.size(); ++i) {
    const char m = mask[i], n = name[i];
    if (m == n || m == '*' || (m == '?' && n != ' ')) continue;
    return false;
  }
  return true;
}

// The last filled place plus one, so a gap counts as well: "a", "", "b" gives 3.
int MaskCount(const FileDialogState& s) {
  int count = 0;
  for (int i = 0; i < kMaxMasks; ++i)
    if (!s.masks[i].empty()) count = i + 1;
  return count;
}

bool MatchesAnyMask(const FileDialogState& s, std::string_view name) {
  return std::any_of(s.masks.begin(), s.masks.end(),
                     [&](const std::string& m) { return !m.empty() && MaskMatches(m, name); });
}

// Splits at each ";" and cuts each mask to 12 characters; what goes beyond kMaxMasks is dropped.
// For the last mask find gives npos, and min turns that into 12.
void SplitMasks(FileDialogState& s, std::string_view masks) {
  for (int i = 0; i < kMaxMasks && !masks.empty(); ++i) {
    const size_t semi = masks.find(';');
    s.masks[i] = std::string(masks.substr(0, std::min(semi, kNameLength)));
    masks = semi == std::string_view::npos ? std::string_view{} : masks.substr(semi + 1);
  }
}

// An empty mask removes its place and the later ones move up. Any other is stored no further back
// than just after the last filled place: with 2 masks, one typed at index 4 lands at index 2.
void StoreMask(FileDialogState& s, int index, const std::string& mask) {
  if (mask.empty()) {
    std::move(s.masks.begin() + index + 1, s.masks.end(), s.masks.begin() + index);
    s.masks.back().clear();
  } else {
    s.masks[std::min(index, MaskCount(s))] = mask;
  }
  // A removal can shorten the list, so the scroll position is brought back into it.
  s.firstMask = std::clamp(s.firstMask, 0, std::max(0, MaskCount(s) - kListRows));
}

// ---- directory and drives ----

bool SortedBefore(const FileEntry& a, const FileEntry& b) { return a.name < b.name; }

// FillDrives packs the letters to the front, so the number of places that are not blank is also
// the length of the list.
int DriveCount(const FileDialogState& s) {
  return static_cast<int>(
      std::count_if(s.drives.begin(), s.drives.end(), [](char c) { return c != ' '; }));
}

void FillDrives(FileDialogState& s) {
  s.drives.fill(' ');
  int n = 0;
  for (char c = 'A'; c <= 'Z'; ++c)
    if (DriveExists(c)) s.drives[n++] = c;
}

// Moves to another directory or drive and reads it; a place that cannot be entered or read
// after all leaves the dialog where it was.
bool MoveTo(FileDialogState& s, const std::function<bool()>& go,
            const std::function<void()>& back) {
  bool entered = go();
  // A place can be entered and still fail to be read; back must then run before the read below,
  // which has to find the old directory.
  if (entered && ReadDirectory(s) != 0) {
    back();
    entered = false;
  }
  if (!entered) {
    // The failed attempt may have emptied the file list, so the old place is read again.
    ReadDirectory(s);
    Beep();
    return false;
  }
  // Only a successful move resets the scroll position; after a failure the user sees the same
  // rows.
  s.firstFile = 0;
  return true;
}

bool EnterDirectory(FileDialogState& s, const std::string& dir) {
  // The full path is taken before the change, since the way back from ".." cannot be worked out
  // from the name.
  const std::string before = host::CurrentDir();
  return MoveTo(
      s, [&] { return host::ChangeDir(dir) == 0; }, [&] { host::ChangeDir(before); });
}

bool EnterDrive(FileDialogState& s, char letter) {
  // A drive that fails this probe is refused without a beep or a new read, as nothing has changed
  // yet.
  if (!PathExists(std::string(1, letter) + ":\\*.*")) return false;  // e.g. an empty floppy
  const char before = host::CurrentDrive();
  return MoveTo(
      s, [&] { return host::SetCurrentDrive(letter) == 0; },
      [&] { host::SetCurrentDrive(before); });
}

// The default name's drive and directory become current; in directory mode the name is
// entered too and becomes ".".
void StartDirectory(FileDialogState& s, std::string_view defaultName) {
  const PathSplit parts = SplitPath(defaultName);
  std::string dir = parts.dir;
  const bool hasDrive = dir.size() >= 2 && dir[1] == ':';
  // Each step runs only if the one before it worked. A failure just beeps, and the dialog opens in
  // the place reached so far.
  bool ok = true;
  if (hasDrive)
    ok = host::SetCurrentDrive(static_cast<char>(Upper(static_cast<uint8_t>(dir[0])))) == 0;
  // The directory without its closing "\" (a root keeps it).
  const size_t pathLength = dir.size() - (hasDrive ? 2 : 0);
  // For "C:\DATA\" the path length is 8 - 2 = 6 and the closing "\" goes; for "C:\" it is 1 and
  // the "\" stays; for "C:" it is 0 and only the drive changes.
  if (pathLength > 1 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  if (ok && pathLength > 0) ok = host::ChangeDir(dir) == 0;
  s.name = parts.name + parts.ext;
  if (DirectoryMode(s)) {
    if (ok && !s.name.empty() && s.name != ".") ok = host::ChangeDir(s.name) == 0;
    s.name = ".";
  }
  if (!ok) Beep();
  // RunFileDialog falls back on this name when the field is left blank.
  s.startName = s.name;
}

// ---- drawing ----

// Text at a position of the current window's text area, clipped to it.
void PutText(int x, int y, std::string_view text, uint8_t attr) {
  host::Screen& scr = Scr();
  // Positions count from 1, hence the - 1: with winY1 at 4, y = 3 is screen row 6. Only the right
  // and bottom edges are checked, so x and y must be at least 1.
  const int row = scr.winY1 + y - 1;
  for (size_t i = 0; i < text.size(); ++i) {
    const int col = scr.winX1 + x - 1 + static_cast<int>(i);
    if (col > scr.winX2 || row > scr.winY2) break;
    scr.Put(col, row, host::Cell{static_cast<uint8_t>(text[i]), attr});
  }
}

// The frame string runs clockwise from the top left corner: 0 to 2 are the top, 3 the right side,
// 4 to 6 the bottom from right to left, 7 the left side. x2 must be greater than x1, as inner is
// used as a repeat count.
void DrawBox(int x1, int y1, int x2, int y2) {
  const std::string_view f = kSingleFrame;
  const int inner = x2 - x1 - 1;
  PutText(x1, y1, std::string(1, f[0]) + std::string(inner, f[1]) + f[2], kWindowColour);
  for (int y = y1 + 1; y < y2; ++y) {
    PutText(x1, y, f.substr(7, 1), kWindowColour);
    PutText(x2, y, f.substr(3, 1), kWindowColour);
  }
  PutText(x1, y2, std::string(1, f[6]) + std::string(inner, f[5]) + f[4], kWindowColour);
}

// Draws only the fixed parts; the lists, the name and the buttons are zones. RunFileDialog calls
// it at each turn because Confirm clears the same window.
void DrawScreen(const FileDialogState& s) {
  Scr().SetAttr(kWindowColour);
  Scr().ClrScr();
  PutText(1, 3, std::string(T().filenames) + (MaskBox(s) ? T().filter : ""), kWindowColour);
  DrawBox(2, 4, 17, 14);
  if (MaskBox(s)) DrawBox(23, 4, 36, 8);
  DrawBox(27, 10, 34, 14);
  PutText(21, 12, T().drive, kWindowColour);
  PutText(1, 16, "  Name :", kWindowColour);
}

std::string DirectoryLabel() {
  std::string dir = host::CurrentDir();
  // A long path keeps its end: "..." and the last 32 characters make 35 again.
  if (dir.size() > static_cast<size_t>(kDirWidth)) dir = "..." + dir.substr(dir.size() - 32);
  dir.resize(kDirWidth, ' ');
  // Label comes after the sizing, so that a doubled "~" does not count towards the width.
  return Label(dir);
}

void AddDisabledZone(int x, int y, uint16_t key, std::string_view label, bool enabled,
                     ZoneList& list) {
  AddZone(x, y, key, label, list);
  if (!enabled) SetZoneEnabled(key, false, list);
}

void AddFileZones(const FileDialogState& s, ZoneList& list) {
  AddZone(3, 4, kFileUp, "-----^^^^^----", list);
  AddZone(3, 14, kFileDown, "-----vvvvv----", list);
  AddZone(3, 4, keys::kPgUp, "", list);
  AddZone(3, 14, keys::kPgDn, "", list);
  for (int row = 1; row <= kFileRows; ++row) {
    const size_t index = static_cast<size_t>(s.firstFile + row - 1);
    const uint16_t key = static_cast<uint16_t>(kFileUp + row);
    // Rows past the end still get a zone, disabled and 14 blanks wide: 12 for the name and 2 for
    // the brackets.
    if (index >= s.files.size()) {
      AddDisabledZone(3, 4 + row, key, std::string(14, ' '), false, list);
      continue;
    }
    const FileEntry& e = s.files[index];
    const std::string shown = Label(FormatName(e.name));
    // Directories can be chosen in both modes, as this is how the user moves about; files are
    // disabled in directory mode.
    if (IsDirectory(e))
      AddZone(3, 4 + row, key, "[" + shown + "]", list);
    else
      AddDisabledZone(3, 4 + row, key, " " + shown + " ", !DirectoryMode(s), list);
  }
}

void AddMaskZones(const FileDialogState& s, ZoneList& list) {
  AddZone(24, 4, kMaskUp, "----^^^^^---", list);
  AddZone(24, 8, kMaskDown, "----vvvvv---", list);
  for (int row = 1; row <= kListRows; ++row) {
    // StoreMask and ScrollList keep firstMask at 0 or at most 3 below the count, so the three rows
    // stay inside the list, or at its start if it is short.
    const std::string& mask = s.masks[static_cast<size_t>(s.firstMask + row - 1)];
    AddDisabledZone(24, 4 + row, static_cast<uint16_t>(kMaskUp + row),
                    Label(FormatName(mask).substr(0, kNameLength)),
                    !Has(s, file_flags::kFixedMasks), list);
  }
}

void AddDriveZones(const FileDialogState& s, ZoneList& list) {
  AddZone(28, 10, kDriveUp, "-^^^^-", list);
  AddZone(28, 14, kDriveDown, "-vvvv-", list);
  for (int row = 1; row <= kListRows; ++row) {
    const char letter = s.drives[static_cast<size_t>(s.firstDrive + row - 1)];
    AddDisabledZone(28, 10 + row, static_cast<uint16_t>(kDriveUp + row),
                    std::string("  ") + letter + ":  ", letter != ' ', list);
  }
}

void BuildZones(FileDialogState& s) {
  ZoneList& list = s.zones;
  FreeZones(list);
  AddZone(3, 17, kNameField, Label(FormatName(s.name)), list);
  AddZone(26, 17, kOk, "---<~O~K>---", list);
  AddZone(26, 17, kAltO, "", list);
  AddZone(16, 17, keys::kEsc, "--<ESC>--", list);
  AddFileZones(s, list);
  if (MaskBox(s)) AddMaskZones(s, list);
  AddDriveZones(s, list);
  AddDisabledZone(2, 1, kCurrentDir, DirectoryLabel(), false, list);
}

// ---- waiting ----

// Polls the zones until a key comes (keys that are no zone reach the dialog too); blocks
// while nothing happens. F10 and an end request count as ESC. `before` is the zone that
// was selected when the event came that brought the key.
uint16_t WaitForKey(ZoneList& list, uint16_t* before = nullptr) {
  EventWaitSettings& settings = TheWaitSettings();
  // The setting is shared by all waits, so the old value is kept and put back after the loop.
  const bool saved = settings.ReturnOnAnyEvent;
  settings.ReturnOnAnyEvent = true;
  Scr().SetAttr(kZoneColour);
  uint16_t key = 0;
  for (;;) {
    // Read before each event, because the event that brings the key can also move the selection.
    if (before) *before = SelectedZoneKey(list);
    WaitEvent(key, list);
    if (key != 0 || QuitRequested()) break;
    if (host::TerminationRequested()) {
      key = keys::kEsc;
      break;
    }
    // Sleeps only when the zones are drawn and no key is queued; otherwise work that is ready
    // could be held up for 50 ms.
    if (list.Drawn && TheInput().KeyQueue.empty()) host::WaitForInput(kIdleWaitMs);
  }
  Scr().SetAttr(kWindowColour);
  settings.ReturnOnAnyEvent = saved;
  if (key == 0 || key == keys::kF10) {  // a quit request closes only the dialog
    key = keys::kEsc;
    // Left set, the flag would end the next wait at once.
    TheInput().QuitFlag = false;
  }
  return key;
}

// ---- editing ----

bool InRange(uint16_t key, uint16_t first, uint16_t last) { return key >= first && key <= last; }
bool FileListKey(uint16_t key) { return InRange(key, kFileUp, kFileDown); }
bool MaskKey(uint16_t key) { return InRange(key, kMaskUp, kMaskDown); }
bool DriveKey(uint16_t key) { return InRange(key, kDriveUp, kDriveDown); }

// Tells whether a typed key may open the name field with itself as the first character. Keys above
// 255 are zones or function keys, not characters.
bool NameFieldChar(uint16_t key) {
  if (key > 255) return false;
  const auto c = static_cast<uint8_t>(key);
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '$':
    case '_':
    case 0x84:
    case 0x94:
    case 0x81:
    case 0x8E:
    case 0x99:
    case 0x9A: return true;
    default: return false;
  }
}

// Edits a name in its display form (only the part before the "." with kKeepExtension).
// Returns false on ESC; hands any other ending key back to the dialog's queue.
bool EditName(FileDialogState& s, int column, int row, std::string& name) {
  const std::string shown = FormatName(name);
  const bool keepExt = Has(s, file_flags::kKeepExtension);
  // With kKeepExtension only the first 8 places are edited: "  REPORT.TXT" is split into "
  // REPORT" and ".TXT", and the second part is put back unchanged.
  std::string text = shown.substr(0, keepExt ? 8 : kNameLength);
  const std::string ext = keepExt ? shown.substr(std::min<size_t>(8, shown.size())) : "";
  uint16_t key = 0;
  Scr().SetAttr(kZoneColour);
  EditText(key, column, row, text, kEditFileName, s.zones);
  Scr().SetAttr(kWindowColour);
  if (key == keys::kEsc) return false;
  name = StripBlanks(text) + StripBlanks(ext);
  if (key != 0) PushKey(key);
  return true;
}

// "NEW." is the DOS spelling of "NEW"; a host would keep the point in the file name.
std::string WithoutClosingPoint(std::string name) {
  // "." and ".." are directory names and keep their points.
  if (name.size() > 1 && name.back() == '.' && name != "..") name.pop_back();
  return name;
}

void EditNameField(FileDialogState& s) {
  // Edits a copy, so ESC leaves the old name in place.
  std::string name = s.name;
  if (!EditName(s, 3, 17, name)) return;
  name = WithoutClosingPoint(name);
  s.name = name;
  // In directory mode a name that exists is entered at once and the field returns to ".", the one
  // name CheckName takes as found there.
  if (DirectoryMode(s) && !name.empty() && PathExists(name) && EnterDirectory(s, name))
    s.name = ".";
}

void EditMask(FileDialogState& s, int row) {
  const int index = s.firstMask + row - 1;
  std::string mask = s.masks[static_cast<size_t>(index)];
  if (!EditName(s, 24, 4 + row, mask)) return;
  StoreMask(s, index, mask);
  // The masks decide which files are listed. If the last mask was removed, this also puts "*.*"
  // back.
  ReadDirectory(s);
}

// The point stays with the extension, so NamePart and ExtensionPart together give the whole name:
// "A.B.C" is "A" and ".B.C".
std::string ExtensionPart(std::string_view name) {
  const size_t dot = name.find('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

std::string NamePart(std::string_view name) { return std::string(name.substr(0, name.find('.'))); }

void ChooseFileRow(FileDialogState& s, int row) {
  const size_t index = static_cast<size_t>(s.firstFile + row - 1);
  if (index >= s.files.size()) return;
  // A copy, because EnterDirectory refills s.files and a reference into it would dangle.
  const FileEntry e = s.files[index];
  if (IsDirectory(e)) {
    if (EnterDirectory(s, e.name)) SelectZoneByKey(kFileUp + 1, s.zones);
    return;
  }
  // With kKeepExtension a choice replaces only the part before the point: "B.TXT" chosen over
  // "A.BAK" gives "B.BAK".
  const std::string name =
      Has(s, file_flags::kKeepExtension) ? NamePart(e.name) + ExtensionPart(s.name) : e.name;
  if (UpperStr(name) == UpperStr(s.name)) PushKey(kOk);  // the same file twice accepts it
  // Set after the comparison; the other way round, the first choice would already count as the
  // second.
  s.name = name;
}

// ---- scrolling ----

bool Selectable(const FileDialogState& s, const FileEntry& e) {
  return DirectoryMode(s) ? IsDirectory(e) : !IsDirectory(e);
}

// Looks for the first entry with this letter, then for the last one with a smaller first letter:
// among A, C and F a typed D goes to C. Only entries that fit the mode count, and with no match
// the list stays where it is.
void JumpToLetter(FileDialogState& s, uint16_t key) {
  const uint8_t letter = Upper(static_cast<uint8_t>(key));
  int found = -1;
  for (size_t i = 0; i < s.files.size() && found < 0; ++i) {
    const auto first = static_cast<uint8_t>(s.files[i].name[0]);
    if (Selectable(s, s.files[i]) && first == letter) found = static_cast<int>(i);
  }
  for (size_t i = 0; i < s.files.size() && found < 0; ++i) {
    const size_t j = s.files.size() - 1 - i;
    const auto first = static_cast<uint8_t>(s.files[j].name[0]);
    if (Selectable(s, s.files[j]) && first < letter) found = static_cast<int>(j);
  }
  if (found >= 0) s.firstFile = found;
  SelectZoneByKey(kFileUp + 1, s.zones);
}

bool LastFileRowFilled(const FileDialogState& s) {
  // With 9 files and firstFile 0 the test is 8 < 9, so one more step down is allowed; then it is 9
  // < 9 and scrolling stops.
  return static_cast<size_t>(s.firstFile + kFileRows - 1) < s.files.size();
}

// With 5 entries in 3 rows first stays from 0 to 2. The inner max is for lists shorter than the
// box, where clamp would get an upper bound below its lower one.
void ScrollList(int& first, int count, int by) {
  first = std::clamp(first + by, 0, std::max(0, count - kListRows));
}

// The selected zone decides which list moves; anything that is neither a mask nor a drive zone
// moves the files.
void Page(FileDialogState& s, uint16_t selected, bool down) {
  if (MaskKey(selected)) {
    ScrollList(s.firstMask, MaskCount(s), down ? kListRows : -kListRows);
  } else if (DriveKey(selected)) {
    ScrollList(s.firstDrive, DriveCount(s), down ? kListRows : -kListRows);
  } else if (!down) {
    s.firstFile = std::max(0, s.firstFile - kFilePage);
  } else if (LastFileRowFilled(s)) {
    s.firstFile += kFilePage;
  }
}

void ShowTopicFor(uint16_t selected) {
  if (MaskKey(selected))
    ShowHelp("MASK");
  else if (DriveKey(selected))
    ShowHelp("DRIVE");
  else
    ShowHelp("*");
}

// One key of the selection loop; `before` is the zone that was selected before the wait.
void HandleKey(FileDialogState& s, uint16_t key, uint16_t before) {
  // The selection after the wait, which the key itself may have moved; before is the zone it came
  // from.
  const uint16_t selected = SelectedZoneKey(s.zones);
  if (key == keys::kF1) {
    ShowTopicFor(selected);
  } else if (key >= 32 && key <= 255 && FileListKey(selected)) {
    // While the file list is selected, typed characters are searches. kOk is 10 and so lies below
    // this range.
    JumpToLetter(s, key);
  } else if (key == keys::kPgUp || key == keys::kPgDn) {
    Page(s, selected, key == keys::kPgDn);
  } else if (NameFieldChar(key) && selected == kNameField) {
    // Put back in the queue, so that the editor reads the character as its first input.
    PushKey(key);
    EditNameField(s);
  } else if (key == kNameField) {
    // Choosing the field while it is already selected moves on to OK; coming from another zone
    // opens the editor.
    if (before == kNameField)
      SelectZoneByKey(kOk, s.zones);
    else
      EditNameField(s);
  } else if (key == kFileUp) {
    s.firstFile = std::max(0, s.firstFile - 1);
  } else if (key == kFileDown) {
    if (LastFileRowFilled(s)) ++s.firstFile;
  } else if (InRange(key, kFileUp + 1, kFileUp + kFileRows)) {
    ChooseFileRow(s, key - kFileUp);
  } else if (key == kMaskUp || key == kMaskDown) {
    ScrollList(s.firstMask, MaskCount(s), key == kMaskDown ? 1 : -1);
  } else if (InRange(key, kMaskUp + 1, kMaskUp + kListRows)) {
    EditMask(s, key - kMaskUp);
  } else if (key == kDriveUp || key == kDriveDown) {
    ScrollList(s.firstDrive, DriveCount(s), key == kDriveDown ? 1 : -1);
  } else if (InRange(key, kDriveUp + 1, kDriveUp + kListRows)) {
    // With firstDrive 2, key 0x302 is row 2 and gives index 2 + 2 - 1 = 3.
    EnterDrive(s, s.drives[static_cast<size_t>(s.firstDrive + key - kDriveUp - 1)]);
  }
}

bool DisabledZoneKey(const ZoneList& list, uint16_t key) {
  return std::any_of(list.zones.begin(), list.zones.end(),
                     [key](const HotZone& z) { return z.Key == key && !z.Enabled; });
}

uint16_t SelectionLoop(FileDialogState& s) {
  uint16_t key = 0;
  do {
    BuildZones(s);
    uint16_t before = 0;
    key = WaitForKey(s.zones, &before);
    // The hook gets the key as it came, before Alt-O is mapped and before disabled zones are
    // sorted out.
    if (s.onKey) s.onKey(key);
    if (key == kAltO) key = kOk;
    if (DisabledZoneKey(s.zones, key)) continue;  // the wait hands such keys back unchosen
    HandleKey(s, key, before);
  } while (key != kOk && key != keys::kEsc);
  return key;
}

// ---- confirmation ----

// A message with two choices; returns kOk or ESC.
uint16_t Confirm(const FileDialogState& s, const std::string& message, const char* escLabel,
                 const char* okLabel, std::string_view topic) {
  Scr().SetAttr(kWindowColour);
  Scr().ClrScr();
  PutText(2, 3, message, kWindowColour);
  // A list of its own, so the dialog's zones are left alone while the question is open.
  ZoneList list;
  InitZones(list);
  AddZone(2, 5, keys::kEsc, escLabel, list);
  AddZone(2, 7, kOk, okLabel, list);
  uint16_t key = 0;
  do {
    key = WaitForKey(list);
    if (s.onKey) s.onKey(key);
    if (key == keys::kF1) ShowHelp(topic);
  } while (key != kOk && key != keys::kEsc);
  FreeZones(list);
  return key;
}

// Accept ends the dialog with the name, Retry goes back to the selection, Cancel ends it with an
// empty result.
enum class Verdict { Accept, Retry, Cancel };

bool WildcardName(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

Verdict CheckName(const FileDialogState& s, const std::string& name) {
  // A wildcard is no name a file can have.
  if (WildcardName(name)) {
    Beep();
    return Verdict::Retry;
  }
  if (Has(s, file_flags::kMustExist)) {
    // A directory is entered when it is chosen or typed, so in directory mode any name other than
    // "." is one that was not entered.
    const bool found = DirectoryMode(s) ? name == "."
                                        : name != "." && name != ".." && PathExists(name);
    if (!found) {
      const char* text = DirectoryMode(s) ? T().dirNotFound : T().notFound;
      return Confirm(s, text + name + ")", T().notFoundAbort, T().newSelection, "NOTEXIST") == kOk
                 ? Verdict::Retry
                 : Verdict::Cancel;
    }
  }
  // Loading overwrites nothing, so the question below is skipped even if kAskOverwrite is set.
  if (Has(s, file_flags::kLoad)) return Verdict::Accept;
  if (Has(s, file_flags::kAskOverwrite) && PathExists(name)) {
    // ESC returns to the selection here, while in the question above it ends the dialog.
    return Confirm(s, T().exists + name + ")", T().existsAbort, T().overwrite, "OVERWRITE") == kOk
               ? Verdict::Accept
               : Verdict::Retry;
  }
  return Verdict::Accept;
}

const char* Title(uint8_t flags) {
  if (flags & file_flags::kLoad) return T().load;
  if (flags & file_flags::kSave) return T().save;
  return T().select;
}

void OpenFileWindow(uint8_t flags) {
  DefineWindow(kWindow, {.X1 = 20,
                         .Y1 = 3,
                         .X2 = 58,
                         .Y2 = 21,
                         .Colour = kWindowColour,
                         .Frame = kSingleFrame,
                         .FrameAttr = kWindowColour,
                         .Title = Title(flags),
                         .TitleAttr = kWindowColour,
                         .TitleAlign = kAlignCentre,
                         .FooterAttr = kWindowColour,
                         .Flags = ClearOnOpen | SaveUnder | Framed});
  OpenWindow(kWindow);
}

std::string RunFileDialog(FileDialogState& s) {
  for (;;) {
    DrawScreen(s);
    if (SelectionLoop(s) == keys::kEsc) return "";
    std::string name = StripBlanks(s.name);
    // A blank field stands for the name the dialog opened with.
    if (name.empty()) name = StripBlanks(s.startName);
    switch (CheckName(s, name)) {
      case Verdict::Accept: return name;
      case Verdict::Cancel: return "";
      case Verdict::Retry: break;
    }
  }
}

}  // namespace

// One state for the whole program. SelectFile resets it on entry, so it must not be called again
// while a dialog is open, for example from onKey.
FileDialogState& TheFileDialog() {
  static FileDialogState state;
  return state;
}

// Clears onKey as well, which SelectFile carries over.
void ResetFileDialog() { TheFileDialog() = FileDialogState{}; }

// Aligns the points: "A.C" becomes "       A.C  ", with the point at index 8. A name of nine or
// more characters without a point comes out longer than 12; AddMaskZones and EditName cut it
// again.
std::string FormatName(std::string_view name) {
  std::string out(name.substr(0, kNameLength));
  const size_t dot = out.find('.');
  if (dot == std::string::npos)
    out += ".   ";
  else if (out.size() - dot - 1 < 3)
    out.append(3 - (out.size() - dot - 1), ' ');
  if (out.size() < kNameLength) out.insert(0, kNameLength - out.size(), ' ');
  return out;
}

// Case does not matter: "REP*.T?T" matches "report.txt". A mask without a point gets the extension
// "*", so "REPORT" matches that name with any extension.
bool MaskMatches(std::string_view mask, std::string_view name) {
  NameParts m = SplitForMatch(mask);
  const NameParts n = SplitForMatch(name);
  SpreadStars(m.name);
  SpreadStars(m.ext);
  return PartMatches(m.name, n.name) && PartMatches(m.ext, n.ext);
}

int ReadDirectory(FileDialogState& state) {
  if (state.masks[0].empty()) state.masks[0] = "*.*";
  state.files.clear();
  std::vector<FileEntry> dirs, files;
  host::DirSearch search;
  host::SearchRec rec;
  // Searches for everything, because directories are listed whatever the masks say; the masks are
  // applied to files in the loop.
  int error = search.FindFirst("*.*", host::dos_attr::kAnyFile, rec);
  // A place with no entries is no error: the list stays empty.
  if (error == host::dos_error::kNoMoreFiles) return 0;
  if (error != 0) return error;
  constexpr uint8_t kSpecial = host::dos_attr::kSystem | host::dos_attr::kVolumeId;
  for (; error == 0; error = search.FindNext(rec)) {
    const bool dir = (rec.attr & host::dos_attr::kDirectory) != 0;
    const FileEntry entry{rec.name.substr(0, kNameLength), rec.attr};
    if (rec.attr & kSpecial) continue;
    // "." is left out, but ".." stays as the way up.
    if (dir && rec.name != ".")
      dirs.push_back(entry);
    else if (!dir && MatchesAnyMask(state, rec.name))
      files.push_back(entry);
  }
  std::stable_sort(dirs.begin(), dirs.end(), SortedBefore);
  std::stable_sort(files.begin(), files.end(), SortedBefore);
  state.files = std::move(dirs);
  state.files.insert(state.files.end(), files.begin(), files.end());
  return 0;
}

void SelectFile(std::string& result, std::string_view masks, std::string_view defaultName,
                uint8_t flags) {
  FileDialogState& s = TheFileDialog();
  // The caller sets the hook before the call, so it has to survive the reset.
  auto onKey = std::move(s.onKey);
  s = FileDialogState{};
  s.onKey = std::move(onKey);
  // Must be set before StartDirectory, which behaves differently in directory mode.
  s.flags = flags;
  InitZones(s.zones);
  StartDirectory(s, defaultName);
  HelpTextScope help(FileDialogHelp(TheMarkup().EnglishTexts));
  FillDrives(s);
  const bool cursorWasVisible = CursorVisible();
  HideCursor(true);
  // Noted before the dialog's window opens, so that the caller's window can be selected again at
  // the end.
  const int caller = CurrentWindow();
  OpenFileWindow(flags);
  // The masks must be in place before the first read, which filters by them.
  SplitMasks(s, masks);
  ReadDirectory(s);
  // Written only now, when masks and defaultName are no longer needed, so either may point into
  // the same string.
  result = RunFileDialog(s);
  CloseWindow(kWindow);
  DeleteWindow(kWindow);
  SelectWindow(caller);
  if (cursorWasVisible) HideCursor(false);
  FreeZones(s.zones);
  s.files.clear();
}

}  // namespace tk
