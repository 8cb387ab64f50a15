#include "install/force_dirs.h"

#include "install/install_errors.h"
#include "platform/dos_files.h"
#include "toolkit/string_helpers.h"

namespace inst {
bool IsDriveRoot(const std::string& path) {
  std::string_view rest = path;
  if (rest.size() >= 2 && rest[1] == ':') rest.remove_prefix(2);
  return rest.empty() || rest == "\\";
}

std::string ParentDir(const std::string& path) {
  const size_t cut = path.find_last_of('\\');
  if (cut == std::string::npos) return {};
  std::string parent = path.substr(0, cut);
  // "\NAME" and "X:\NAME" sit in a root.
  return IsDriveRoot(parent) ? std::string() : parent;
}

void ForceDirs(const std::string& path, bool english) {
  if (IsDriveRoot(path) || tk::PathExists(path)) return;
  std::string dir = path;
  if (dir.back() == '\\') dir.pop_back();
  if (IsDriveRoot(dir)) return;
  if (const std::string parent = ParentDir(dir); !parent.empty()) ForceDirs(parent, english);
  if (const int rc = host::MakeDir(dir); rc != host::dos_error::kOk)
    CannotCreate(true, rc, english);
}

}  // namespace inst
