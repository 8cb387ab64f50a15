#include "platform/confined_dir.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/cp437.h"
#include "platform/dos_error.h"
#include "platform/dos_names.h"
#include "platform/dos_path.h"

namespace host {
namespace {

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// The folder a descriptor holds, as a path the DOS name lookup can list.
std::string FdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// -1 with errno ENOSYS where the kernel (or a filter in front of it) has no openat2.
int OpenBeneath(int base, const std::string& relHost) {
  open_how how{};
  how.flags = kDirFlags;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  const long fd = syscall(SYS_openat2, base, relHost.c_str(), &how, sizeof how);
  if (fd < 0 && (errno == EPERM || errno == E2BIG)) errno = ENOSYS;
  return static_cast<int>(fd);
}

bool IsLink(int dir, const std::string& name) {
  struct stat st {};
  return fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// The DOS components of a relative directory; false for a "..".
bool SplitRelative(std::string_view dir, std::vector<std::string>& parts) {
  while (!dir.empty()) {
    const size_t cut = dir.find_first_of("\\/");
    const std::string_view part = dir.substr(0, cut);
    if (part == "..") return false;
    if (!part.empty() && part != ".") parts.emplace_back(part);
    dir = cut == std::string_view::npos ? std::string_view() : dir.substr(cut + 1);
  }
  return true;
}

}  // namespace

ConfinedDirHooks& ConfinedHooks() {
  static ConfinedDirHooks hooks;
  return hooks;
}

ConfinedDir::~ConfinedDir() { CloseAll(); }

void ConfinedDir::CloseAll() {
  if (fd_ >= 0 && fd_ != base_) close(fd_);
  if (base_ >= 0) close(base_);
  fd_ = base_ = -1;
}

int ConfinedDir::Open(std::string_view dosDir) {
  CloseAll();
  ledOut_ = false;
  const Resolved r = ResolvePath(dosDir, true);
  if (!r.Ok()) return r.error == dos_error::kFileNotFound ? dos_error::kPathNotFound : r.error;
  base_ = open(r.hostPath.c_str(), kDirFlags);
  if (base_ < 0) return DosErrorFromErrno(errno);
  fd_ = base_;
  return dos_error::kOk;
}

int ConfinedDir::EntryName(std::string_view dosName, bool mustExist, std::string& hostName) const {
  if (LookupHostName(FdPath(fd_), dosName, hostName)) return dos_error::kOk;
  if (mustExist) return dos_error::kFileNotFound;
  if (HasWildcards(dosName) || dosName.find('\0') != std::string_view::npos)
    return dos_error::kPathNotFound;
  hostName = Cp437ToUtf8(dosName);  // new entries get the name as written
  return dos_error::kOk;
}

// One folder further down: through the kernel's confined lookup from the base when it has
// one (links that stay inside are followed), else one step that follows no link at all.
int ConfinedDir::Step(const std::string& hostName, const std::string& relHost) {
  int next = -1;
  bool confined = false;
  if (ConfinedHooks().beneathLookup) {
    next = OpenBeneath(base_, relHost);
    confined = next >= 0 || errno != ENOSYS;
  }
  if (!confined) {
    next = openat(fd_, hostName.c_str(), kDirFlags | O_NOFOLLOW);
    if (next < 0 && (errno == ELOOP || errno == ENOTDIR) && IsLink(fd_, hostName)) errno = EXDEV;
  }
  if (next < 0) {
    ledOut_ = errno == EXDEV || errno == ELOOP;
    return ledOut_ || errno == ENOENT ? dos_error::kPathNotFound : DosErrorFromErrno(errno);
  }
  if (fd_ != base_) close(fd_);
  fd_ = next;
  return dos_error::kOk;
}

int ConfinedDir::Enter(std::string_view relDosDir, bool make) {
  if (base_ < 0) return dos_error::kInvalidHandle;
  if (fd_ != base_) close(fd_);
  fd_ = base_;
  ledOut_ = false;
  std::vector<std::string> parts;
  if (!SplitRelative(relDosDir, parts)) {
    ledOut_ = true;
    return dos_error::kPathNotFound;
  }
  std::string relHost;
  for (const std::string& part : parts) {
    std::string hostName;
    const bool known = EntryName(part, true, hostName) == dos_error::kOk;
    if (!known) {
      if (!make) return dos_error::kPathNotFound;
      if (const int rc = EntryName(part, false, hostName); rc != dos_error::kOk) return rc;
      if (mkdirat(fd_, hostName.c_str(), 0777) != 0 && errno != EEXIST)
        return DosErrorFromErrno(errno);
    }
    relHost += (relHost.empty() ? "" : "/") + hostName;
    if (const int rc = Step(hostName, relHost); rc != dos_error::kOk) return rc;
  }
  return dos_error::kOk;
}

}  // namespace host
