#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "install/install_dialog_api.h"

// The installer dialog (DrawInstallDialog, RunInstallDialog in install_dialog_api.h) and
// the pieces of it that stand alone.
namespace inst {

// Zone keys of the dialog besides the action keys.
constexpr uint16_t kKeyGerman = 'd';
constexpr uint16_t kKeyEnglish = 'e';
constexpr uint16_t kKeyLocate = 'l';
constexpr uint16_t kKeyDirField = 'i';
constexpr uint16_t kKeyNewDir = 'n';  // a directory came from the file dialog

constexpr int kDirFieldWidth = 76;
constexpr int kComRow = 21;
constexpr int kComFirstColumn = 2;
constexpr int kComStep = 7;

// What the user typed as installation directory in the form "X:\PATH", upper case, without
// blanks or a trailing "\". A text without a drive keeps `drive`; one with a drive sets it.
std::string NormaliseTargetDir(std::string_view typed, char& drive);
// The end that NormaliseTargetDir cuts off a longer directory ("" when it fits).
std::string TargetDirLeftOut(std::string_view dir);
// The directory chosen in the file dialog: the dialog's current directory and the name it
// returned, joined by one "\", without a trailing "." or "\".
std::string JoinChosenDir(std::string_view currentDir, std::string_view name);
// The label of a COM button: the chosen port framed by ">" and "<".
std::string ComButtonLabel(char digit, int16_t comPort);
// True when the key asks the dialog to go on rather than end.
bool KeepsDialogOpen(uint16_t key);

}  // namespace inst
