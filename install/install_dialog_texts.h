#pragma once
#include <string_view>

// The texts of the installer dialog in one language.
namespace inst {

struct DialogTexts {
  std::string_view batchButton;
  std::string_view pathButton;
  std::string_view filesButton;
  std::string_view abortButton;
  std::string_view germanButton;
  std::string_view englishButton;
  std::string_view locateButton;
  std::string_view languageCaption;
  std::string_view directoryCaption;
  std::string_view overwriteWarning;
  std::string_view comCaption;
};

const DialogTexts& InstallDialogTexts(bool english);

}  // namespace inst
