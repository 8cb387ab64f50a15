#pragma once
#include <string_view>

// The fleet view's F1 help: a markup document in the toolkit's format (line mode, topics
// separated by 0x14, 0x1A at the end), English or German.
namespace fleet {

std::string_view FleetHelpDocument(bool english);

}  // namespace fleet
