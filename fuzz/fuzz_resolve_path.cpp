// DOS paths with "..", drives, wildcards and 8.3 aliases: whatever resolves stays inside
// its drive's host folder.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_drive.h"
#include "platform/dos_files.h"

namespace {

// A small tree: folders, a long name listed under an alias, a file beside the drive.
void MakeTree() {
  static bool made = false;
  if (made) return;
  made = true;
  const std::string root = fuzzdrive::TheDrive().root;
  for (const char* dir : {"/DOS", "/DOS/SUB", "/Long Folder Name", "/dots.in.name"})
    mkdir((root + dir).c_str(), 0755);
  const uint8_t text[] = "x";
  fuzzdrive::WriteHostFile("AUTOEXEC.BAT", text, 1);
  fuzzdrive::WriteHostFile("Long Folder Name/a file with a long name.text", text, 1);
  fuzzdrive::WriteHostFile("DOS/SUB/README.TXT", text, 1);
}

// True when path is the folder itself or lies below it, with no "." or ".." step.
bool Inside(const std::string& path, const std::string& folder) {
  if (path.compare(0, folder.size(), folder) != 0) return false;
  if (path.size() > folder.size() && path[folder.size()] != '/') return false;
  std::string_view rest = std::string_view(path).substr(folder.size());
  size_t pos = 0;
  while (pos < rest.size()) {
    size_t end = rest.find('/', pos + 1);
    if (end == std::string_view::npos) end = rest.size();
    std::string_view part = rest.substr(pos + 1, end - pos - 1);
    if (part == "." || part == "..") return false;
    pos = end;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MakeTree();
  if (size == 0) return 0;
  // The first byte picks the current directory and whether the last name may be new.
  const bool mustExist = data[0] & 1;
  host::ChangeDir((data[0] & 2) ? "C:\\DOS\\SUB" : "C:\\");
  std::string path(reinterpret_cast<const char*>(data + 1), size - 1);
  host::Resolved r = host::ResolvePath(path, mustExist);
  if (r.Ok()) {
    if (r.drive < 0) __builtin_trap();
    const std::string root = host::DriveRoot(static_cast<char>('A' + r.drive));
    if (!root.empty() && !Inside(r.hostPath, root)) __builtin_trap();
  }
  host::ExpandPath(path);
  host::SplitPath(path);
  return 0;
}
