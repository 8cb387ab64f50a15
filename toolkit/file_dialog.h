#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/file_dialog_help.h"
#include "toolkit/hot_zones.h"

// The modal file selection dialog (window 10): a scrollable list of the current directory's
// subdirectories and matching files, editable masks, the drive list and a name field.
namespace tk {

// SelectFile flags.
namespace file_flags {
constexpr uint8_t kLoad = 0x01;           // "Load file"; an accepted name is returned unchecked
constexpr uint8_t kSave = 0x02;           // "Save file"
constexpr uint8_t kAskOverwrite = 0x04;   // ask before returning the name of an existing file
constexpr uint8_t kMustExist = 0x08;      // the file must exist
constexpr uint8_t kFixedMasks = 0x10;     // masks cannot be edited
constexpr uint8_t kKeepExtension = 0x20;  // only the name part can be changed
constexpr uint8_t kNoMaskBox = 0x40;      // no mask box
constexpr uint8_t kDirectoryMode = 0x80;  // only directories can be chosen
}  // namespace file_flags

constexpr int kMaxMasks = 9;
constexpr uint16_t kDirAttr = 0x10;

struct FileEntry {
  std::string name;   // as the directory search lists it, at most 12 characters
  uint16_t attr = 0;  // 0x10: directory
};

// The dialog's state; it lives for one SelectFile call (the list until the next read).
struct FileDialogState {
  uint8_t flags = 0;
  std::vector<FileEntry> files;              // display order: directories, then files
  std::array<std::string, kMaxMasks> masks;  // "" = unused
  std::array<char, 26> drives{};             // existing drive letters, then blanks
  int firstFile = 0;                         // scroll positions, 0-based
  int firstMask = 0;
  int firstDrive = 0;
  std::string name;       // the current file name, without directory
  std::string startName;  // taken when the name is left empty
  ZoneList zones;         // rebuilt on every pass; Selected survives
  // Called with every key the dialog and its confirmation screens receive, before it is
  // handled (tests and tracing); kept across SelectFile calls.
  std::function<void(uint16_t key)> onKey;
};
FileDialogState& TheFileDialog();
void ResetFileDialog();

// Shows the dialog and leaves the chosen name (relative to the current directory, which the
// dialog changes as the user moves and does not restore) in `result`, or "" when cancelled.
// `masks` are separated by ";" ("" means "*.*"); `defaultName` may carry a drive and a
// directory, where the dialog starts.
void SelectFile(std::string& result, std::string_view masks, std::string_view defaultName,
                uint8_t flags);

// The 12-character display form with the "." in column 9: "AB.C" -> "      AB.C  ".
std::string FormatName(std::string_view name);
// DOS mask matching of an 8.3 name, case ignored; a text without "." has the extension "*".
bool MaskMatches(std::string_view mask, std::string_view name);
// Fills state.files from the current directory: directories (without ".") and the files
// that match a mask, each group sorted by name. An empty first mask becomes "*.*".
// Returns the DOS error when the directory cannot be read (the list is then empty).
int ReadDirectory(FileDialogState& state);

}  // namespace tk
