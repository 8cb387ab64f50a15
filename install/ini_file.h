#pragma once
#include <string>

#include "install/installer_state.h"

// INSTALL.INI: sections of key=value lines separated by lines "RESTART".
namespace inst {

// Looks the key up in the current section (from run.SkipLines on); the value is
// upper-cased first, so a default that stays is used in upper case.
void ReadIniKey(RunState& run, const std::string& fileName, const std::string& key,
                std::string& value);
// Fills the INI settings from the current section and advances the position.
void ReadIniSection(InstallerState& st, const std::string& fileName);
// COMCHECK's yes and no words as a port list.
std::string NormalizeComCheck(const std::string& value);

}  // namespace inst
