#pragma once
#include <string>

// The file dialog's help document: the default topic and "<MASK>", "<DRIVE>",
// "<NOTEXIST>", "<OVERWRITE>", in line mode.
namespace tk {

const std::string& FileDialogHelp(bool english);

}  // namespace tk
