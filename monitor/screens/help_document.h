#pragma once
#include <string>

// The monitor's help document for the dialog engine: line mode (starts with NUL), topics
// separated by 0x14, ended by 0x1A. F1, the parameter help, the marking and the type
// selection show its topics.
namespace mon {

const std::string& HelpDocument(bool english);

}  // namespace mon
