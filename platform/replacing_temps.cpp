#include "platform/replacing_temps.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <vector>

namespace host {
namespace {

constexpr std::string_view kSuffix = ".new";

bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool ProcessRuns(pid_t pid) { return pid == getpid() || kill(pid, 0) == 0 || errno == EPERM; }

bool LeftBehind(int dirFd, const std::string& entry, pid_t pid) {
  struct stat st {};
  if (fstatat(dirFd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return S_ISREG(st.st_mode) && st.st_uid == geteuid() && !ProcessRuns(pid);
}

}  // namespace

std::string ReplacingTempName(const std::string& name, pid_t pid, unsigned n) {
  return "." + name + "." + std::to_string(pid) + "-" + std::to_string(n) + std::string(kSuffix);
}

bool IsReplacingTempOf(std::string_view entry, std::string_view name, pid_t& pid) {
  if (entry.size() < name.size() + 2 + kSuffix.size() || entry[0] != '.' ||
      !entry.substr(1).starts_with(name) || entry[name.size() + 1] != '.' ||
      !entry.ends_with(kSuffix))
    return false;
  const std::string_view middle =
      entry.substr(name.size() + 2, entry.size() - name.size() - 2 - kSuffix.size());
  const size_t dash = middle.find('-');
  if (dash == std::string_view::npos || !AllDigits(middle.substr(0, dash)) ||
      !AllDigits(middle.substr(dash + 1)))
    return false;
  const auto [end, ec] = std::from_chars(middle.data(), middle.data() + dash, pid);
  return ec == std::errc() && end == middle.data() + dash && pid > 0;
}

void RemoveLeftoverTemps(int dirFd, const std::string& name) {
  const int listFd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return;
  DIR* dir = fdopendir(listFd);
  if (dir == nullptr) {
    close(listFd);
    return;
  }
  std::vector<std::string> gone;
  pid_t pid = 0;
  while (const dirent* e = readdir(dir)) {
    if (IsReplacingTempOf(e->d_name, name, pid) && LeftBehind(dirFd, e->d_name, pid))
      gone.emplace_back(e->d_name);
  }
  closedir(dir);
  for (const std::string& entry : gone) unlinkat(dirFd, entry.c_str(), 0);
}

}  // namespace host
