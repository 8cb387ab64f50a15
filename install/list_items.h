#pragma once
#include <string>
#include <string_view>

// The items of INSTALL.INI lists ("," or ";" between them) and of the PATH.
namespace inst {

// The item at or after the cursor (1 for the first); advances the cursor past it. Empty
// items are skipped; after the last item the cursor lies beyond the list.
std::string NextListItem(std::string_view list, int& cursor);
// NextListItem upper-cased, with a "\" appended to a non-empty item that has none.
std::string NextDirItem(std::string_view list, int& cursor);

}  // namespace inst
