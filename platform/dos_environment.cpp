/*
 * Builds the DOS search path and the running program's location from host data through
 * HostToDosPath(), treating an empty result as no DOS form.
 */
#include "platform/dos_environment.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/dos_path.h"

namespace host {

std::string DosPathVariable() {
  // A DOSPATH that is set is returned unchanged, even when empty, and PATH is then ignored.
  if (const char* dosPath = std::getenv("DOSPATH")) return dosPath;
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::string hostPath = path, out;
  size_t start = 0;
  while (start <= hostPath.size()) {
    size_t colon = hostPath.find(':', start);
    if (colon == std::string::npos) colon = hostPath.size();
    std::string entry = hostPath.substr(start, colon - start);
    start = colon + 1;
    // Relative entries would change meaning with every directory change.
    if (entry.empty() || entry.front() != '/') continue;
    std::string dos = HostToDosPath(entry);
    if (dos.empty()) continue;
    if (!out.empty()) out += ';';
    out += dos;
  }
  return out;
}

std::string ProgramHostPath() {
  char buf[PATH_MAX];
  // readlink() adds no terminator, so the string is built from the returned length.
  ssize_t length = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (length <= 0) return {};
  return std::string(buf, static_cast<size_t>(length));
}

std::string ProgramDosPath() {
  std::string hostPath = ProgramHostPath();
  std::string dos = HostToDosPath(hostPath);
  // Without a DOS form the caller gets the host path.
  return dos.empty() ? hostPath : dos;
}

}  // namespace host
