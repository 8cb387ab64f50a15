/*
 * Walks a list held in one string with a 1-based cursor that the caller keeps between calls.
 * NextDirItem builds on NextListItem, so both move the cursor alike.
 */
#include "install/list_items.h"

#include "toolkit/string_helpers.h"

namespace inst {
namespace {

bool IsSeparator(char c) { return c == ',' || c == ';'; }

}  // namespace

std::string NextListItem(std::string_view list, int& cursor) {
  const int len = static_cast<int>(list.size());
  if (cursor < 1 || cursor > len) {
    cursor = len + 1;
    return {};
  }
  // 0-based index of the item's first character.
  size_t start;
  if (IsSeparator(list[cursor - 1])) {
    start = static_cast<size_t>(cursor);
  } else {
    // A cursor inside an item backs up to the item's first character, so the whole item is
    // returned.
    start = static_cast<size_t>(cursor - 1);
    while (start > 0 && !IsSeparator(list[start - 1])) --start;
  }
  while (start < list.size() && IsSeparator(list[start])) ++start;
  std::string_view rest = list.substr(start);
  // A "," ends the item even when a ";" comes earlier.
  size_t end = rest.find(',');
  // "A;B,C" from cursor 1 gives "A;B" and leaves the cursor at 4; the next call gives "C".
  if (end == std::string_view::npos) end = rest.find(';');
  if (end == std::string_view::npos) {
    cursor = len + 1;
    return std::string(rest);
  }
  cursor = static_cast<int>(start + end) + 1;  // on the separator
  return std::string(rest.substr(0, end));
}

std::string NextDirItem(std::string_view list, int& cursor) {
  std::string item = NextListItem(list, cursor);
  if (!item.empty() && item.back() != '\\') item += '\\';
  return tk::UpperStr(item);
}

}  // namespace inst
