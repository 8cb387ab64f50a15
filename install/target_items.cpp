#include "install/target_items.h"

#include <vector>

#include "install/notes.h"

namespace inst {

namespace {

// The components of a relative path with "." and every "NAME\.." pair taken out; false
// when a ".." climbs above the start.
bool FoldParts(std::string_view path, std::vector<std::string_view>& parts) {
  parts.clear();
  while (!path.empty()) {
    const size_t cut = path.find_first_of("\\/");
    const std::string_view part = path.substr(0, cut);
    if (part == "..") {
      if (parts.empty()) return false;
      // A\..\..\B takes A off here and then fails at the second "..", with nothing left to take.
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    path = cut == std::string_view::npos ? std::string_view() : path.substr(cut + 1);
  }
  return true;
}

}  // namespace

bool StaysInside(std::string_view item) {
  if (item.find(':') != std::string_view::npos) return false;  // a drive
  // Has to be caught here: FoldParts skips empty components and would treat \A like A.
  if (!item.empty() && (item.front() == '\\' || item.front() == '/')) return false;
  std::vector<std::string_view> parts;
  return FoldParts(item, parts);
}

std::string FoldedDir(std::string_view relativeDir) {
  std::vector<std::string_view> parts;
  FoldParts(relativeDir, parts);
  std::string dir;
  for (std::string_view part : parts) dir.append(part).push_back('\\');
  return dir;
}

bool HasDosNames(std::string_view item) {
  for (const char c : item) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || std::string_view("\"<>|").find(c) != std::string_view::npos) return false;
  }
  return true;
}

void NoteOutside(InstallerState& st, const std::string& item) {
  NoteLeftOut(
      st, Shown(item) + (st.options.english ? " lies outside the installation directory."
                                            : " liegt ausserhalb des Installationsdirectorys."));
}

bool RefuseOutside(InstallerState& st, const std::string& item) {
  if (StaysInside(item)) return false;
  NoteOutside(st, item);
  return true;
}

bool RefuseBadName(InstallerState& st, const std::string& path) {
  if (HasDosNames(path)) return false;
  NoteLeftOut(st,
              Shown(path) + (st.options.english ? " is not a name a DOS file can have."
                                                : " ist kein Name, den ein DOS-File haben kann."));
  return true;
}

bool RefuseItem(InstallerState& st, const std::string& item) {
  return RefuseOutside(st, item) || RefuseBadName(st, item);
}

}  // namespace inst
