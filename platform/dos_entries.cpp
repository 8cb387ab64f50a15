/*
 * Runs file services on DOS names: ResolvePath turns a name into a host path, a host call does the
 * work, and a failure comes back as a DOS error code. Calls on an existing entry ask ResolvePath
 * for one that exists, while a new directory or a rename target may be missing. DirSearch works in
 * two phases: FindFirst gathers the matches into a list, and FindNext hands them out one at a
 * time. TreeWalkMayEnter judges such a record before a caller descends into it.
 */
#include "platform/dos_entries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/dos_error.h"
#include "platform/dos_names.h"
#include "platform/dos_path.h"
#include "platform/dos_time.h"

namespace host {

namespace {

int StatPath(std::string_view dosPath, struct stat& st, Resolved& r) {
  r = ResolvePath(dosPath, true);
  if (!r.Ok()) return r.error;
  if (stat(r.hostPath.c_str(), &st) != 0) return DosErrorFromErrno(errno);
  return dos_error::kOk;
}

// The listed name replaces the folder's own after StatEntry has filled the record. Only the
// read-only bit is kept beside the directory bit, so a hidden folder does not make its "." hidden.
SearchRec DotEntry(const std::string& name, const std::string& hostPath) {
  SearchRec rec;
  StatEntry(hostPath, rec);
  rec.name = name;
  rec.attr = dos_attr::kDirectory | (rec.attr & dos_attr::kReadOnly);
  rec.size = 0;
  return rec;
}

}  // namespace

bool FileExists(std::string_view dosPath) { return ResolvePath(dosPath, true).Ok(); }

int EraseFile(std::string_view dosPath) {
  Resolved r = ResolvePath(dosPath, true);
  if (!r.Ok()) return r.error;
  // Turned away before unlink, so the answer for a directory is 5 and does not hang on the host's
  // errno.
  if (IsHostDirectory(r.hostPath)) return dos_error::kAccessDenied;
  if (unlink(r.hostPath.c_str()) != 0) return DosErrorFromErrno(errno);
  return dos_error::kOk;
}

int RenameFile(std::string_view from, std::string_view to) {
  Resolved source = ResolvePath(from, true);
  if (!source.Ok()) return source.error;
  Resolved target = ResolvePath(to, false);
  if (!target.Ok()) return target.error;
  if (source.drive != target.drive) return dos_error::kNotSameDevice;
  // lstat looks at a symbolic link itself, so even a dangling link counts as an existing target. A
  // target equal to the source passes, and renaming a path to itself changes nothing.
  struct stat st {};
  // DOS never replaces an existing entry by a rename.
  if (lstat(target.hostPath.c_str(), &st) == 0 && target.hostPath != source.hostPath) {
    return dos_error::kAccessDenied;
  }
  if (rename(source.hostPath.c_str(), target.hostPath.c_str()) != 0) {
    return DosErrorFromErrno(errno);
  }
  return dos_error::kOk;
}

int MakeDir(std::string_view dosPath) {
  Resolved r = ResolvePath(dosPath, false);
  if (!r.Ok()) return r.error;
  if (mkdir(r.hostPath.c_str(), 0777) != 0) return DosErrorFromErrno(errno);
  return dos_error::kOk;
}

int RemoveDir(std::string_view dosPath) {
  Resolved r = ResolvePath(dosPath, true);
  // A missing directory is error 3 here, not 2 as for a missing file.
  if (r.error == dos_error::kFileNotFound) return dos_error::kPathNotFound;
  if (!r.Ok()) return r.error;
  if (rmdir(r.hostPath.c_str()) != 0) return DosErrorFromErrno(errno);
  return dos_error::kOk;
}

int GetFileAttr(std::string_view dosPath, uint8_t& attr) {
  Resolved r = ResolvePath(dosPath, true);
  if (!r.Ok()) return r.error;
  SearchRec rec;
  int error = 0;
  if (!StatEntry(r.hostPath, rec, &error)) return error;
  attr = rec.attr;
  return dos_error::kOk;
}

int SetFileAttr(std::string_view dosPath, uint8_t attr) {
  struct stat st {};
  Resolved r;
  if (int error = StatPath(dosPath, st, r)) return error;
  // 07777 strips the file type and keeps the special bits, which chmod would otherwise clear.
  mode_t mode = st.st_mode & 07777;
  if (attr & dos_attr::kReadOnly) {
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  } else {
    // Only the owner's write bit comes back: 0666 made read-only is 0444, and made writable again
    // it is 0644.
    mode |= S_IWUSR;
  }
  // With nothing to change chmod is skipped, so asking for the state a file already has succeeds
  // even where chmod would be refused.
  if (mode != (st.st_mode & 07777) && chmod(r.hostPath.c_str(), mode) != 0) {
    return DosErrorFromErrno(errno);
  }
  return dos_error::kOk;
}

int GetFileTime(std::string_view dosPath, uint32_t& packed) {
  struct stat st {};
  Resolved r;
  if (int error = StatPath(dosPath, st, r)) return error;
  packed = DosTimeFromEpoch(st.st_mtime);
  return dos_error::kOk;
}

int SetFileTime(std::string_view dosPath, uint32_t packed) {
  Resolved r = ResolvePath(dosPath, true);
  if (!r.Ok()) return r.error;
  // UTIME_OMIT leaves the access time alone; only the modification time is set.
  timespec times[2] = {{0, UTIME_OMIT}, {EpochFromDosTime(packed), 0}};
  if (utimensat(AT_FDCWD, r.hostPath.c_str(), times, 0) != 0) return DosErrorFromErrno(errno);
  return dos_error::kOk;
}

int GetFileSize(std::string_view dosPath, int64_t& size) {
  struct stat st {};
  Resolved r;
  if (int error = StatPath(dosPath, st, r)) return error;
  size = static_cast<int64_t>(st.st_size);
  return dos_error::kOk;
}

// The whole result is gathered before the first record is returned, so entries a caller erases or
// creates during the loop do not disturb the search.
int DirSearch::FindFirst(std::string_view dosPattern, uint8_t attrMask, SearchRec& rec) {
  entries_.clear();
  next_ = 0;
  size_t cut = dosPattern.find_last_of("\\/:");
  // The separator stays with the directory: "C:\SUB\*.TXT" splits into "C:\SUB\" and "*.TXT", and
  // "C:*.TXT" into "C:" and "*.TXT".
  std::string_view dirPart = cut == std::string_view::npos ? std::string_view()
                                                           : dosPattern.substr(0, cut + 1);
  std::string_view pattern = dosPattern.substr(dirPart.size());
  if (pattern.empty()) return dos_error::kPathNotFound;
  Resolved dir = ResolvePath(dirPart, true);
  if (dir.error == dos_error::kFileNotFound) return dos_error::kPathNotFound;
  if (!dir.Ok()) return dir.error;
  if (!IsHostDirectory(dir.hostPath)) return dos_error::kPathNotFound;
  bool wantDirs = (attrMask & dos_attr::kDirectory) != 0;
  // "." and ".." have no wildcards but take the listing branch, since their records are built only
  // there.
  if (!HasWildcards(pattern) && pattern != "." && pattern != "..") {
    std::string hostName;
    if (LookupHostName(dir.hostPath, pattern, hostName)) {
      SearchRec found;
      if (StatEntry(JoinHost(dir.hostPath, hostName), found) && AttrMatches(attrMask, found.attr)) {
        found.name = ListedName(dir.hostPath, hostName);
        entries_.push_back(std::move(found));
      }
    }
  } else {
    // A drive's root has no parts and so gets no dot entries; elsewhere dropping the last part
    // gives the parent for "..".
    if (wantDirs && !dir.parts.empty()) {
      std::vector<std::string> up(dir.parts.begin(), dir.parts.end() - 1);
      for (SearchRec dot :
           {DotEntry(".", dir.hostPath), DotEntry("..", HostPathOf(dir.drive, up))}) {
        if (WildcardMatch(pattern, dot.name)) entries_.push_back(std::move(dot));
      }
    }
    for (SearchRec& entry : ListDosDirectory(dir.hostPath)) {
      if (AttrMatches(attrMask, entry.attr) && WildcardMatch(pattern, entry.name)) {
        entries_.push_back(std::move(entry));
      }
    }
  }
  return FindNext(rec);
}

int DirSearch::FindNext(SearchRec& rec) {
  if (next_ >= entries_.size()) return dos_error::kNoMoreFiles;
  rec = entries_[next_++];
  return dos_error::kOk;
}

bool TreeWalkMayEnter(const SearchRec& dir) {
  if ((dir.attr & dos_attr::kDirectory) == 0 || dir.symlink) return false;
  if (dir.name == "." || dir.name == "..") return false;
  std::string path = std::filesystem::path(dir.hostPath).lexically_normal().string();
  for (std::string_view skipped : {"/proc", "/sys", "/dev"}) {
    // The slash test keeps whole names apart: "/proc" and "/proc/1" are refused, "/process" is
    // not. The index stays in range, because an equal path has already matched.
    if (path == skipped || (path.starts_with(skipped) && path[skipped.size()] == '/')) return false;
  }
  return true;
}

}  // namespace host
