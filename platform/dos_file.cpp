/*
 * Wraps a stdio stream over a descriptor that was opened and checked by hand, and reports DOS
 * error codes. The opening calls close the previous file, clear the errors and end in Adopt, which
 * sets what the stream may do. Replacing files are written under a temporary name that Commit
 * renames and Close removes. Write goes through the stdio buffer, while WriteWhole goes straight
 * to the descriptor and tracks line ends to undo a partial write. Fail keeps the first error, and
 * FailWrite also makes a later Close or Commit fail.
 */
#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/confined_dir.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/dos_time.h"
#include "platform/replacing_temps.h"

namespace host {

namespace {

constexpr int kCtrlZ = 0x1A;

int OpenFlags(std::string_view mode) {
  if (mode == "rb") return O_RDONLY;
  if (mode == "wb") return O_WRONLY | O_CREAT | O_TRUNC;
  if (mode == "ab") return O_WRONLY | O_CREAT | O_APPEND;
  // "tab" is a mode of this class alone: empty the file, then append. OpenHost passes it on as
  // "ab", as fdopen does not know it.
  if (mode == "tab") return O_WRONLY | O_CREAT | O_TRUNC | O_APPEND;
  return O_RDWR;
}

// EIO while writing is 101; DosErrorFromErrno would call it a read error, 100.
int WriteError(int err) { return err == EIO ? dos_error::kDiskWriteError : DosErrorFromErrno(err); }

// A FIFO without a reader refuses a non-blocking open for writing with ENXIO, which is no
// missing drive: the file cannot be used as one.
int OpenError(int err, const std::string& hostPath) {
  struct stat st {};
  if (err == ENXIO && stat(hostPath.c_str(), &st) == 0 && S_ISFIFO(st.st_mode))
    return dos_error::kAccessDenied;
  return DosErrorFromErrno(err);
}

// Only WriteWhole comes through here; bytes that stdio flushes do not pass the hook.
ssize_t RawWriteOf(int fd, const void* data, size_t size) {
  const DosFileHooks& hooks = FileHooks();
  return hooks.write ? hooks.write(fd, data, size) : write(fd, data, size);
}

}  // namespace

DosFileHooks& FileHooks() {
  static DosFileHooks hooks;
  return hooks;
}

DosFile::~DosFile() { Close(); }

// The member initializers already describe a closed file, so the Close inside the assignment finds
// nothing to do.
DosFile::DosFile(DosFile&& other) noexcept { *this = std::move(other); }

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    // The file held so far is closed first, and an uncommitted replacing file is removed with it.
    // The exchanges then leave the other object closed with dirFd_ -1, so its destructor touches
    // neither descriptor nor temporary file.
    Close();
    fp_ = std::exchange(other.fp_, nullptr);
    dosName_ = std::move(other.dosName_);
    readable_ = std::exchange(other.readable_, false);
    writable_ = std::exchange(other.writable_, false);
    error_ = std::exchange(other.error_, 0);
    writeError_ = std::exchange(other.writeError_, 0);
    append_ = std::exchange(other.append_, false);
    endsKnown_ = std::exchange(other.endsKnown_, false);
    end_ = std::exchange(other.end_, 0);
    lineEnd_ = std::exchange(other.lineEnd_, 0);
    dirFd_ = std::exchange(other.dirFd_, -1);
    tempName_ = std::exchange(other.tempName_, {});
    finalName_ = std::exchange(other.finalName_, {});
  }
  return *this;
}

// Later errors do not overwrite the first, yet the caller gets the code of this call.
int DosFile::Fail(int code) {
  if (error_ == 0) error_ = code;
  return code;
}

int DosFile::FailWrite(int code) {
  if (writeError_ == 0) writeError_ = code;
  return Fail(code);
}

// A failed open is only returned; LastError stays 0.
int DosFile::Open(std::string_view dosPath, const char* mode, bool mustExist) {
  Close();
  error_ = writeError_ = 0;
  dosName_ = std::string(dosPath);
  Resolved r = ResolvePath(dosPath, mustExist);
  if (!r.Ok()) return r.error;
  return OpenHost(r.hostPath, mode);
}

int DosFile::OpenHostRead(const std::string& hostPath) {
  Close();
  error_ = writeError_ = 0;
  dosName_ = hostPath;
  return OpenHost(hostPath, "rb");
}

int DosFile::OpenHost(const std::string& hostPath, const char* mode) {
  // Non-blocking open, so that a FIFO cannot hang the program; then back to blocking I/O.
  int fd = open(hostPath.c_str(), OpenFlags(mode) | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return OpenError(errno, hostPath);
  struct stat st {};
  const bool known = fstat(fd, &st) == 0;
  // A device read as a file may never end (a name linked to /dev/zero): a device is only
  // written to, as a log to /dev/null.
  const bool device = S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode);
  const bool readable = (OpenFlags(mode) & O_ACCMODE) != O_WRONLY;
  if (!known || S_ISDIR(st.st_mode) || (device && readable)) {
    close(fd);
    return dos_error::kAccessDenied;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return Adopt(fd, std::string_view(mode) == "tab" ? "ab" : mode);
}

// Owns fd from here on: the stream closes it later, or it is closed at once when fdopen fails.
// errno is saved first because close may change it.
int DosFile::Adopt(int fd, const char* mode) {
  fp_ = fdopen(fd, mode);
  if (fp_ == nullptr) {
    int err = errno;
    close(fd);
    return DosErrorFromErrno(err);
  }
  std::string_view m = mode;
  readable_ = m == "rb";
  writable_ = m != "rb";
  append_ = m == "ab";
  // Makes WriteWhole look up the end of the new file instead of using the last one's numbers.
  endsKnown_ = false;
  return dos_error::kOk;
}

int DosFile::CreateReplacing(std::string_view dosPath) {
  Close();
  error_ = writeError_ = 0;
  dosName_ = std::string(dosPath);
  Resolved r = ResolvePath(dosPath, false);
  if (!r.Ok()) return r.error;
  // The slash stays with the folder, so "/A.TXT" gives "/" and "A.TXT" and not an empty folder
  // name.
  const size_t slash = r.hostPath.rfind('/');
  const int dirFd =
      open(r.hostPath.substr(0, slash + 1).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return DosErrorFromErrno(errno);
  return ReplaceAt(dirFd, r.hostPath.substr(slash + 1));
}

int DosFile::CreateReplacingIn(const ConfinedDir& dir, std::string_view dosName) {
  Close();
  error_ = writeError_ = 0;
  dosName_ = std::string(dosName);
  std::string name;
  if (const int rc = dir.EntryName(dosName, false, name); rc != dos_error::kOk) return rc;
  // A duplicate, because this object closes its folder descriptor itself and must not close the
  // one dir holds.
  const int dirFd = fcntl(dir.Fd(), F_DUPFD_CLOEXEC, 0);
  if (dirFd < 0) return DosErrorFromErrno(errno);
  return ReplaceAt(dirFd, name);
}

// Takes dirFd over.
int DosFile::ReplaceAt(int dirFd, const std::string& name) {
  struct stat st {};
  // Checked now, since the rename would otherwise fail only at Commit, after all the writing. A
  // symbolic link to a directory is no directory here and gets replaced.
  if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
    close(dirFd);
    return dos_error::kAccessDenied;
  }
  RemoveLeftoverTemps(dirFd, name);
  // A hidden name, so that plain directory searches never list the half-written file.
  for (unsigned n = 0;; ++n) {
    std::string temp = ReplacingTempName(name, getpid(), n);
    int fd =
        openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    // O_EXCL refuses a name already taken, so the next n is tried; any other error ends the loop.
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      const int err = errno;
      close(dirFd);
      return DosErrorFromErrno(err);
    }
    dirFd_ = dirFd;
    tempName_ = std::move(temp);
    finalName_ = name;
    return Adopt(fd, "wb");
  }
}

int DosFile::Commit() {
  if (fp_ == nullptr || tempName_.empty()) return Fail(dos_error::kFileNotOpen);
  // fclose comes before the rename because it hands over the last buffered bytes and may fail. An
  // earlier failed write, kept in writeError_, blocks the rename even if fclose succeeds.
  int result = std::fclose(fp_) == 0 ? writeError_ : WriteError(errno);
  fp_ = nullptr;
  readable_ = writable_ = false;
  if (result == dos_error::kOk &&
      renameat(dirFd_, tempName_.c_str(), dirFd_, finalName_.c_str()) != 0)
    result = DosErrorFromErrno(errno);
  // After the rename the temporary name no longer exists; clearing it leaves DropTemp only the
  // folder to close. On an error the name stays set and DropTemp unlinks the file.
  if (result == dos_error::kOk) tempName_.clear();
  DropTemp();
  return result == dos_error::kOk ? result : FailWrite(result);
}

void DosFile::DropTemp() {
  if (dirFd_ < 0) return;
  if (!tempName_.empty()) unlinkat(dirFd_, std::exchange(tempName_, {}).c_str(), 0);
  close(std::exchange(dirFd_, -1));
}

int DosFile::Create(std::string_view dosPath) { return Open(dosPath, "wb", false); }
int DosFile::CreateForAppend(std::string_view dosPath) { return Open(dosPath, "tab", false); }
int DosFile::OpenRead(std::string_view dosPath) { return Open(dosPath, "rb", true); }
int DosFile::OpenAppend(std::string_view dosPath) { return Open(dosPath, "ab", false); }

bool DosFile::ReadLine(std::string& line, size_t maxLen) {
  line.clear();
  if (fp_ == nullptr) {
    Fail(dos_error::kFileNotOpen);
    return false;
  }
  if (!readable_) {
    Fail(dos_error::kFileNotOpenForInput);
    return false;
  }
  int c = std::getc(fp_);
  if (c == EOF || c == kCtrlZ) {
    // Pushed back, so the next ReadLine or Eof meets the Ctrl-Z again and the text stays ended.
    if (c == kCtrlZ) std::ungetc(c, fp_);
    if (std::ferror(fp_)) Fail(dos_error::kDiskReadError);
    return false;
  }
  // Bytes beyond maxLen are read but dropped: a line of 300 bytes gives its first 255, and the
  // next call starts at the following line. A last line without a line end still returns true.
  while (c != EOF && c != '\r' && c != '\n' && c != kCtrlZ) {
    if (line.size() < maxLen) line.push_back(static_cast<char>(c));
    c = std::getc(fp_);
  }
  // Only an LF is swallowed after a CR; in "A\rB" the B goes back and starts the next line.
  if (c == '\r') {
    int next = std::getc(fp_);
    if (next != '\n' && next != EOF) std::ungetc(next, fp_);
  } else if (c == kCtrlZ) {
    std::ungetc(c, fp_);
  }
  if (std::ferror(fp_)) {
    Fail(dos_error::kDiskReadError);
    return false;
  }
  return true;
}

int DosFile::Read(void* buf, size_t size, size_t& got) {
  got = 0;
  if (fp_ == nullptr) return Fail(dos_error::kFileNotOpen);
  if (!readable_) return Fail(dos_error::kFileNotOpenForInput);
  got = std::fread(buf, 1, size, fp_);
  // Fewer bytes without a stream error mean end of file, which is no error: the caller sees it
  // from got. Ctrl-Z is ordinary data here.
  if (got < size && std::ferror(fp_)) return Fail(dos_error::kDiskReadError);
  return dos_error::kOk;
}

int DosFile::Write(std::string_view data) {
  if (fp_ == nullptr) return Fail(dos_error::kFileNotOpen);
  if (!writable_) return Fail(dos_error::kFileNotOpenForOutput);
  if (data.empty()) return dos_error::kOk;
  if (std::fwrite(data.data(), 1, data.size(), fp_) != data.size())
    return FailWrite(WriteError(errno));
  return dos_error::kOk;
}

int DosFile::Flush() {
  if (fp_ == nullptr) return Fail(dos_error::kFileNotOpen);
  if (std::fflush(fp_) != 0) return FailWrite(WriteError(errno));
  return dos_error::kOk;
}

int DosFile::WriteWhole(std::string_view text) {
  if (fp_ == nullptr) return Fail(dos_error::kFileNotOpen);
  if (!writable_) return Fail(dos_error::kFileNotOpenForOutput);
  if (std::fflush(fp_) != 0) std::clearerr(fp_);  // whatever stdio holds goes first
  const int fd = fileno(fp_);
  if (!endsKnown_) {
    // The end found first counts as a line end, so a cut never removes what stood there before.
    // Where lseek fails, as on a FIFO, endsKnown_ stays false and no cut is tried.
    end_ = lineEnd_ = lseek(fd, 0, append_ ? SEEK_END : SEEK_CUR);
    endsKnown_ = end_ >= 0;
  } else if (append_) {
    // Emptied or grown by someone else (a rotation): its end now is the last line's end,
    // and a cut must never reach past it, which would leave a hole.
    const off_t now = lseek(fd, 0, SEEK_END);
    if (now != end_) end_ = lineEnd_ = now;
    endsKnown_ = now >= 0;
  }
  size_t done = 0;
  int error = dos_error::kOk;
  while (done < text.size()) {
    const ssize_t n = RawWriteOf(fd, text.data() + done, text.size() - done);
    // Nothing was written when a signal interrupts, so the same bytes are tried again. A result of
    // 0 counts as a full disk, or the loop would spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? WriteError(errno) : dos_error::kDiskWriteError;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (error == dos_error::kOk) {
    // With end_ at 100, writing "AB\nCD" moves lineEnd_ to 103 and end_ to 105. If the next write
    // fails, the cut goes back to 103 and takes "CD" along.
    const size_t lastLineEnd = text.rfind('\n');
    if (lastLineEnd != std::string_view::npos)
      lineEnd_ = end_ + static_cast<off_t>(lastLineEnd + 1);
    end_ += static_cast<off_t>(text.size());
    return dos_error::kOk;
  }
  if (endsKnown_ && ftruncate(fd, lineEnd_) == 0) {
    // ftruncate does not move the file position; without this a file not in append mode would
    // write on past the cut and leave a hole.
    lseek(fd, lineEnd_, SEEK_SET);
    end_ = lineEnd_;
  } else {
    endsKnown_ = false;  // a device, or a file that cannot be cut: start again from its end
  }
  return error;
}

int DosFile::Close() {
  if (fp_ == nullptr) return dos_error::kOk;
  // The stream is gone even when fclose fails, so fp_ is cleared either way and a second Close
  // returns 0.
  int result = std::fclose(fp_) == 0 ? dos_error::kOk : WriteError(errno);
  fp_ = nullptr;
  readable_ = writable_ = false;
  DropTemp();  // a replacing file closed without Commit is not wanted
  if (result != dos_error::kOk) return FailWrite(result);
  // Data lost by an earlier failed write makes the close fail too.
  return writeError_;
}

bool DosFile::Eof() {
  if (fp_ == nullptr || !readable_) return true;
  // Peeks at one byte and puts it back, so a following read loses nothing.
  int c = std::getc(fp_);
  if (c == EOF) return true;
  std::ungetc(c, fp_);
  return c == kCtrlZ;
}

int DosFile::GetTime(uint32_t& packed) {
  if (fp_ == nullptr) return dos_error::kFileNotOpen;
  struct stat st {};
  if (fstat(fileno(fp_), &st) != 0) return DosErrorFromErrno(errno);
  packed = DosTimeFromEpoch(st.st_mtime);
  return dos_error::kOk;
}

int DosFile::GetSize(int64_t& size) {
  size = 0;
  if (fp_ == nullptr) return dos_error::kFileNotOpen;
  // Buffered bytes are not yet in the size fstat reports.
  if (writable_ && std::fflush(fp_) != 0) return FailWrite(WriteError(errno));
  struct stat st {};
  if (fstat(fileno(fp_), &st) != 0) return DosErrorFromErrno(errno);
  size = S_ISREG(st.st_mode) ? st.st_size : -1;
  return dos_error::kOk;
}

int DosFile::SetTime(uint32_t packed) {
  if (fp_ == nullptr) return dos_error::kFileNotOpen;
  if (writable_ && std::fflush(fp_) != 0) return FailWrite(WriteError(errno));
  timespec times[2] = {{0, UTIME_OMIT}, {EpochFromDosTime(packed), 0}};
  // Set through the descriptor, so a replacing file carries its stamp through the rename at
  // Commit.
  if (futimens(fileno(fp_), times) != 0) return DosErrorFromErrno(errno);
  return dos_error::kOk;
}

}  // namespace host
