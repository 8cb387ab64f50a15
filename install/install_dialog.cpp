#include "install/install_dialog.h"

#include <string>

#include "install/batch_file.h"
#include "install/install_dialog_texts.h"
#include "install/list_items.h"
#include "install/serial_ports.h"
#include "install/version_search.h"
#include "platform/dos_drives.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "toolkit/file_dialog.h"
#include "toolkit/hot_zones.h"
#include "toolkit/input_events.h"
#include "toolkit/input_fields.h"
#include "toolkit/markup_dialog.h"
#include "toolkit/string_helpers.h"

namespace inst {
namespace {

constexpr int kBlue = 1;
constexpr int kBlack = 0;
constexpr uint8_t kLocateFlags = tk::file_flags::kNoMaskBox | tk::file_flags::kDirectoryMode;

using host::Scr;

void SetBackground(int colour) {
  // Bits 4 to 6 hold the background, so the mask 0x8F keeps the foreground and the top bit:
  // attribute 0x07 with colour 1 becomes 0x17.
  Scr().SetAttr(static_cast<uint8_t>((Scr().Attr() & 0x8F) | ((colour & 0x07) << 4)));
}

// Blue inside the window, black on a monochrome screen.
void SetDialogBackground() { SetBackground(tk::TheMarkup().MonoColours ? kBlack : kBlue); }

std::string PadRight(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// A "~" in a directory name must not read as a highlight marker.
std::string LiteralLabel(std::string_view text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '~') out += '~';
  }
  return out;
}

std::string DialogTitle(const InstallerState& st) {
  int cursor = 1;
  std::string title = NextListItem(st.ini.TITEL, cursor);
  // The first call has moved the cursor, so this one yields the second entry, the English title.
  // If it is empty, the program name stands in.
  if (st.options.english) title = NextListItem(st.ini.TITEL, cursor);
  return title.empty() ? st.pass.ProgramName : title;
}

void AddActionZones(const DialogTexts& t, tk::ZoneList& zones) {
  tk::AddZone(2, 12, kKeyBatch, t.batchButton, zones);
  tk::AddZone(2, 14, kKeyPath, t.pathButton, zones);
  tk::AddZone(2, 16, kKeyFiles, t.filesButton, zones);
  tk::AddZone(2, 18, kKeyEsc, t.abortButton, zones);
}

void WriteAt(int column, int row, std::string_view text) {
  Scr().GotoXY(column, row);
  Scr().Write(text);
}

void AddComChoice(InstallerState& st, uint8_t savedAttr) {
  const std::string& list = st.ini.COMCHECK;
  if (list.empty()) return;
  // With fewer than two ports there is nothing to choose, so port 1 is set and no button appears.
  if (SerialPortCount() < 2) {
    st.options.comPort = 1;
    return;
  }
  int cursor = 1;
  std::string item = NextListItem(list, cursor);
  if (!item.empty()) {
    SetDialogBackground();
    Scr().WriteLn(InstallDialogTexts(st.options.english).comCaption);
    Scr().SetAttr(savedAttr);
  }
  // Buttons start at column 2 and step by 7, so two items land at columns 2 and 9. The first
  // character of an item is both its key and its digit on the label.
  for (int x = kComFirstColumn; !item.empty(); x += kComStep) {
    const char digit = item[0];
    tk::AddZone(x, kComRow, static_cast<uint8_t>(digit), ComButtonLabel(digit, st.options.comPort),
                st.run.ZoneList);
    item = NextListItem(list, cursor);
  }
}

// Letters that no button takes end the dialog with their upper-case code.
void AddLetterZones(tk::ZoneList& zones) {
  for (uint16_t key = 'A'; key <= 'Z'; ++key) tk::AddZone(1, 1, key, "", zones);
}

void EditDirectory(InstallerState& st) {
  // The field is filled with blanks to its full width for editing; StripBlanks takes the filler
  // off again afterwards.
  std::string text = PadRight(st.pass.TargetDir, kDirFieldWidth);
  uint16_t key = 0;
  tk::EditText(key, 2, 9, text, tk::kEditFirstKeyClears, st.run.ZoneList);
  st.pass.TargetDir = tk::StripBlanks(text);
}

// Leaving the file dialog without a choice keeps the directory.
void LocateDirectory(InstallerState& st) {
  std::string name;
  tk::SelectFile(name, "*.*", st.pass.TargetDir + "\\.", kLocateFlags);
  if (!name.empty()) st.pass.TargetDir = JoinChosenDir(host::CurrentDir(), name);
}

// The batch line passes the language chosen here, not the one the pass started with.
void TakeLanguage(InstallerState& st, bool english) {
  st.options.english = english;
  int cursor = 1;
  std::string param = NextListItem(st.ini.SPRPARAM, cursor);
  if (english) {
    // An empty or absent second entry leaves the first one in force for English too.
    if (std::string second = NextListItem(st.ini.SPRPARAM, cursor); !second.empty()) param = second;
  }
  st.pass.LanguageParam = param;
  PassParameters(st);
}

// The key that WaitEvent left, turned into the dialog's key.
uint16_t DialogKey(InstallerState& st, uint16_t key) {
  tk::ZoneList& zones = st.run.ZoneList;
  if (tk::QuitRequested()) return kKeyEsc;  // F10 or Ctrl-C: abort, whatever is selected
  if (st.options.replace) return ReplaceDecision(st);
  // While the directory field is selected every key goes into it.
  if (tk::SelectedZoneKey(zones) == kKeyDirField && key != kKeyDirField) {
    // The key is pushed back so that the field editor, which kKeyDirField starts in ActOnKey, can
    // still receive it.
    if (key != 0) tk::PushKey(key);
    return kKeyDirField;
  }
  return key;
}

// Acts on a key that keeps the dialog open; returns the key the loop goes on with.
uint16_t ActOnKey(InstallerState& st, uint16_t key) {
  if (key >= '1' && key <= '4') {
    st.options.comPort = static_cast<int16_t>(key - '0');
  } else if (key == kKeyGerman || key == kKeyEnglish) {
    TakeLanguage(st, key == kKeyEnglish);
  } else if (key == kKeyDirField) {
    EditDirectory(st);
  } else if (key == kKeyLocate) {
    // Leaving the file dialog without a choice returns to this dialog too.
    LocateDirectory(st);
    // KeepsDialogOpen does not list kKeyLocate, so returning that key unchanged would end the
    // dialog. kKeyNewDir is listed and keeps the loop going.
    key = kKeyNewDir;
  } else {
    return key;
  }
  DrawInstallDialog(st);
  return key;
}

}  // namespace

// Each branch leaves a text that starts with ":", and the drive letter is put in front at the end.
// With drive 'C', "d:\app\" sets the drive to 'D' and gives "D:\APP"; "\app" and "app" both give
// "C:\APP"; a blank text gives "C:".
std::string NormaliseTargetDir(std::string_view typed, char& drive) {
  std::string text = tk::StripBlanks(typed).substr(0, kDirFieldWidth);
  const std::size_t colon = text.find(':');
  if (colon != std::string::npos) {
    // A leading ":" names no drive; the current one stays.
    if (colon > 0) drive = static_cast<char>(tk::UpperChar(static_cast<uint8_t>(text[0])));
    text = text.substr(colon);
  } else if (!text.empty() && text[0] == '\\') {
    text = ":" + text;
  } else {
    text = ":\\" + text;
  }
  if (!text.empty() && text.back() == '\\') text.pop_back();
  return tk::UpperStr(std::string(1, drive) + text);
}

std::string TargetDirLeftOut(std::string_view dir) {
  const std::string text = tk::StripBlanks(dir);
  return text.size() > kDirFieldWidth ? text.substr(kDirFieldWidth) : std::string();
}

std::string JoinChosenDir(std::string_view currentDir, std::string_view name) {
  std::string dir(currentDir);
  if (dir.empty() || dir.back() != '\\') dir += '\\';
  dir += name;
  // The dot has to go before the backslash, which it hides: "C:\A" and "B\." join to "C:\A\B\."
  // and end as "C:\A\B".
  if (!dir.empty() && dir.back() == '.') dir.pop_back();
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  return dir;
}

// With port 2 chosen, '2' gives ">COM~2~<" and '1' gives " COM~1~ ". Both forms have the same
// length, so a redraw does not shift the row.
std::string ComButtonLabel(char digit, int16_t comPort) {
  const bool chosen = digit == static_cast<char>('0' + comPort);
  return std::string(chosen ? ">COM~" : " COM~") + digit + (chosen ? "~<" : "~ ");
}

bool KeepsDialogOpen(uint16_t key) {
  switch (key) {
    case kKeyGerman:
    case kKeyEnglish:
    case kKeyDirField:
    case kKeyNewDir:
    case '1':
    case '2':
    case '3':
    case '4': return true;
    default: return false;
  }
}

void DrawInstallDialog(InstallerState& st) {
  const uint8_t savedAttr = Scr().Attr();
  tk::ZoneList& zones = st.run.ZoneList;
  // The zones of the previous drawing go first, since every button below is added afresh to the
  // same list.
  tk::FreeZones(zones);
  const DialogTexts& t = InstallDialogTexts(st.options.english);

  SetDialogBackground();
  Scr().ClrScr();
  Scr().WriteLn();
  Scr().WriteLn(" " + DialogTitle(st));
  Scr().WriteLn();
  AddActionZones(t, zones);

  WriteAt(2, 4, t.languageCaption);
  tk::AddZone(12, 4, kKeyGerman, t.germanButton, zones);
  tk::AddZone(23, 4, kKeyEnglish, t.englishButton, zones);

  WriteAt(2, 6, t.directoryCaption);
  tk::AddZone(2, 7, kKeyLocate, t.locateButton, zones);

  PassState& p = st.pass;
  // This has to come before the test below, which compares the directory with SourceDir as text;
  // SourceDir has no trailing backslash either.
  p.TargetDir = NormaliseTargetDir(p.TargetDir, p.TargetDrive);
  if (tk::PathExists(p.TargetDir + "\\" + p.ProgramName) && p.TargetDir != st.run.SourceDir)
    WriteAt(2, 10, t.overwriteWarning);
  tk::AddZone(2, 9, kKeyDirField, LiteralLabel(PadRight(p.TargetDir, kDirFieldWidth)), zones);

  Scr().SetAttr(savedAttr);
  // The port caption is written at the cursor, in the row just above kComRow, where the buttons
  // go.
  Scr().GotoXY(2, 20);
  AddComChoice(st, savedAttr);
  AddLetterZones(zones);
}

uint16_t RunInstallDialog(InstallerState& st) {
  tk::ZoneList& zones = st.run.ZoneList;
  DrawInstallDialog(st);
  // The files-only button starts out selected under REPLACE, or when the pass has no
  // PassParameters set.
  if (!st.pass.PassParameters || st.options.replace) tk::SelectZoneByKey(kKeyFiles, zones);
  SetBackground(kBlack);
  uint16_t key = 0;
  do {
    // With REPLACE the dialog is shown once and decides by itself.
    tk::TheWaitSettings().ReturnOnAnyEvent = st.options.replace;
    tk::WaitEvent(key, zones);
    // Reset straight after the wait, so that the setting does not carry over into later waits such
    // as those of the file dialog.
    tk::TheWaitSettings().ReturnOnAnyEvent = false;
    key = ActOnKey(st, DialogKey(st, key));
  } while (KeepsDialogOpen(key));
  st.pass.TargetDir = tk::StripBlanks(st.pass.TargetDir);
  // InstallFiles uses the drive and the directory separately, so the drive must follow the first
  // letter of the directory finally chosen.
  if (!st.pass.TargetDir.empty()) st.pass.TargetDrive = st.pass.TargetDir[0];
  SetDialogBackground();
  return key;
}

}  // namespace inst
