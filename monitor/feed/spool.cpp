/*
 * Keeps numbered records in segment files until they are acknowledged or the size limit drops
 * them. Append writes to the newest segment, ReadNext moves a separate read cursor through them,
 * and Acknowledge moves the mark acked_ forward, stores it in the checkpoint file and deletes
 * segments lying wholly below it. Seqs within a segment have no gaps, which is how Open tells
 * where the good part of a file ends. There is no mutex in here: callers on several threads have
 * to take turns, as the publisher does with its own lock.
 */
#include "monitor/feed/spool.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace mon {

namespace {

namespace fs = std::filesystem;

// Bytes 0 to 3 hold the payload's length, 4 to 7 the checksum and 8 to 15 the seq, all
// little-endian; the payload follows.
constexpr size_t kHeaderBytes = 16;  // length, checksum, seq
// A length beyond this is a torn or foreign header, not a report.
constexpr uint32_t kLongestPayload = 16 * 1024 * 1024;
constexpr int64_t kLargestSegment = 1024 * 1024;
constexpr char kCheckpointName[] = "ACKED";
constexpr char kLockName[] = "LOCK";
constexpr char kSegmentSuffix[] = ".seg";

// The table of the common reflected CRC-32, worked out at compile time.
constexpr std::array<uint32_t, 256> kCrcTable = [] {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}();

// Inverting at both ends lets calls be chained: the result for one piece, passed in as crc for the
// next, gives the checksum of both together. RecordCrc relies on this.
uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = kCrcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Writes the lowest byte first whatever the machine's own order: 0x0102 in 4 bytes becomes 02 01
// 00 00. GetLe reads it back.
void PutLe(uint8_t* at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t GetLe(const uint8_t* at, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(at[i]) << (8 * i);
  return value;
}

// The seq is covered as well as the payload, so a record with a damaged number does not pass as
// another one.
uint32_t RecordCrc(const uint8_t* seqBytes, std::string_view payload) {
  const uint32_t crc = Crc32(0, seqBytes, 8);
  return Crc32(crc, reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
}

std::string RecordBytes(uint64_t seq, std::string_view payload) {
  std::string bytes(kHeaderBytes + payload.size(), '\0');
  auto* at = reinterpret_cast<uint8_t*>(bytes.data());
  PutLe(at, payload.size(), 4);
  PutLe(at + 8, seq, 8);
  // Comes after the seq, because the checksum is taken over the seq bytes already in place.
  PutLe(at + 4, RecordCrc(at + 8, payload), 4);
  std::memcpy(at + kHeaderBytes, payload.data(), payload.size());
  return bytes;
}

// The whole record at offset of the bytes; its size, 0 when none stands there whole.
size_t ParseRecord(const std::string& bytes, size_t offset, SpoolRecord& record) {
  // The sizes are unsigned, so offset must not lie beyond the end of bytes, or the difference
  // wraps to a huge number.
  if (bytes.size() - offset < kHeaderBytes) return 0;
  const auto* at = reinterpret_cast<const uint8_t*>(bytes.data()) + offset;
  const uint64_t length = GetLe(at, 4);
  // The length comes from the file and is checked against the bytes that are there before anything
  // is read with it.
  if (length > kLongestPayload || bytes.size() - offset - kHeaderBytes < length) return 0;
  const std::string_view payload(bytes.data() + offset + kHeaderBytes, length);
  if (GetLe(at + 4, 4) != RecordCrc(at + 8, payload)) return 0;
  record.seq = GetLe(at + 8, 8);
  record.payload = payload;
  return kHeaderBytes + length;
}

bool ReadFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  char buf[65536];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<size_t>(n));
  close(fd);
  // True only if the end of the file was reached; after a read error the bytes gathered so far are
  // not to be used.
  return n == 0;
}

// write may take only part of the bytes or be interrupted by a signal, so it goes on from where it
// stopped.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A new file's name is kept safely only once its folder is synced too; a failure here is passed
// over.
void SyncFolder(const std::string& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// The largest 64-bit number has 20 digits, so each seq fits the fixed width: 42 gives nineteen-odd
// places of zeros ending in 42, then ".seg".
std::string SegmentName(uint64_t firstSeq) {
  char name[32];
  std::snprintf(name, sizeof name, "%020llu%s", static_cast<unsigned long long>(firstSeq),
                kSegmentSuffix);
  return name;
}

// The first seq of a segment's file name; 0 for any other file.
uint64_t SegmentSeq(const std::string& name) {
  // The exact length and suffix leave out the lock and checkpoint files. 0 can stand for "no
  // segment" because seqs start at 1.
  if (name.size() != 20 + std::strlen(kSegmentSuffix) || !name.ends_with(kSegmentSuffix)) return 0;
  uint64_t seq = 0;
  for (size_t i = 0; i < 20; ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    seq = seq * 10 + static_cast<uint64_t>(name[i] - '0');
  }
  return seq;
}

// A missing, empty or malformed checkpoint gives 0, nothing acknowledged, so what the segments
// still hold is sent again.
uint64_t ReadCheckpoint(const std::string& path) {
  std::string text;
  if (!ReadFile(path, text)) return 0;
  uint64_t seq = 0;
  for (char c : text) {
    if (c == '\n') break;
    if (c < '0' || c > '9') return 0;
    seq = seq * 10 + static_cast<uint64_t>(c - '0');
  }
  return seq;
}

}  // namespace

Spool::~Spool() { Close(); }

void Spool::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  CloseReader();
  // Closing the lock file gives up the flock on it, so it goes last, after the segment files are
  // closed.
  if (lockFd_ >= 0) close(lockFd_);
  lockFd_ = -1;
  segments_.clear();
}

bool Spool::LoadSegment(Segment& segment, bool newest) {
  std::string bytes;
  if (!ReadFile(segment.path, bytes)) return false;
  size_t offset = 0;
  uint64_t expected = segment.firstSeq;
  SpoolRecord record;
  while (offset < bytes.size()) {
    const size_t size = ParseRecord(bytes, offset, record);
    // A record that is whole but out of turn ends the segment too. With firstSeq 41, whole records
    // 41 and 42 and a torn 43, lastSeq becomes 42 and offset points just behind it. Without any
    // whole record lastSeq stays 0, by which Open knows to delete the file.
    if (size == 0 || record.seq != expected) break;
    segment.lastSeq = record.seq;
    ++expected;
    offset += size;
  }
  // A crash in the middle of a write leaves a torn record at the end: cut back to the
  // last whole one so that the next record follows it.
  if (offset < bytes.size() && truncate(segment.path.c_str(), static_cast<off_t>(offset)) != 0)
    return !newest;
  segment.size = static_cast<int64_t>(offset);
  return true;
}

bool Spool::Open(const SpoolOptions& options, std::string& error) {
  Close();
  options_ = options;
  // Without a size given, a segment is a sixteenth of the limit, at most 1 MiB: a limit of 8 MiB
  // gives 512 KiB, one of 64 MiB gives 1 MiB. Dropping the oldest then loses a small part of the
  // spool.
  if (options_.segmentBytes <= 0)
    options_.segmentBytes = std::clamp<int64_t>(options_.maxBytes / 16, 1, kLargestSegment);
  std::error_code ec;
  fs::create_directories(options_.dir, ec);
  struct stat st {};
  if (lstat(options_.dir.c_str(), &st) != 0) {
    error = "the spool folder " + options_.dir + " cannot be made: " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    error = "the spool folder " + options_.dir + " is no folder (a file or a link stands there)";
    return false;
  }
  if (access(options_.dir.c_str(), R_OK | W_OK | X_OK) != 0) {
    error = "the spool folder " + options_.dir + " cannot be written: " + std::strerror(errno);
    return false;
  }
  // Two monitors on one spool would give out the same seq twice.
  const std::string lock = options_.dir + "/" + kLockName;
  // Locked before any segment is looked at, since loading can cut or delete files that another
  // process would be writing.
  lockFd_ = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd_ < 0 || flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    error = "the spool folder " + options_.dir + " is in use by another monitor";
    Close();
    return false;
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(options_.dir, ec)) {
    const uint64_t first = SegmentSeq(entry.path().filename().string());
    if (first != 0) segments_.push_back({entry.path().string(), first, 0, 0});
  }
  std::sort(segments_.begin(), segments_.end(),
            [](const Segment& a, const Segment& b) { return a.firstSeq < b.firstSeq; });
  acked_ = ReadCheckpoint(options_.dir + "/" + kCheckpointName);
  ackedAhead_.clear();
  dropped_ = 0;
  bytes_ = 0;
  // Numbering goes on behind the checkpoint even when no segment is left; a seq at or below acked_
  // would count as acknowledged already. With 120 acknowledged, a last record 118 gives 121 as the
  // next, a last record 130 gives 131.
  nextSeq_ = acked_ + 1;
  for (size_t i = 0; i < segments_.size(); ++i) {
    if (!LoadSegment(segments_[i], i + 1 == segments_.size())) {
      error = "the spool segment " + segments_[i].path + " cannot be read: " + std::strerror(errno);
      Close();
      return false;
    }
    bytes_ += segments_[i].size;
    if (segments_[i].lastSeq != 0) nextSeq_ = std::max(nextSeq_, segments_[i].lastSeq + 1);
  }
  // Segments without a whole record hold nothing to keep; the newest with records is
  // the one appended to.
  std::erase_if(segments_, [](const Segment& s) {
    if (s.lastSeq != 0) return false;
    unlink(s.path.c_str());
    return true;
  });
  RemoveAckedSegments();
  // Appending goes on in the newest segment only if the next seq follows its last one. After a gap
  // fd_ stays -1 and Append starts a new segment, because LoadSegment would cut off a record that
  // is out of turn.
  if (!segments_.empty() && segments_.back().lastSeq + 1 == nextSeq_)
    fd_ = open(segments_.back().path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
  readSeq_ = acked_ + 1;
  return true;
}

// The file is named after the next seq, which its first record will get. If it cannot be made, fd_
// is left negative and the next Append tries again.
bool Spool::StartSegment(std::string& error) {
  if (fd_ >= 0) close(fd_);
  const std::string path = options_.dir + "/" + SegmentName(nextSeq_);
  fd_ = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) {
    error = "the spool segment " + path + " cannot be made: " + std::strerror(errno);
    return false;
  }
  SyncFolder(options_.dir);
  segments_.push_back({path, nextSeq_, 0, 0});
  return true;
}

// A record counts only once fdatasync has succeeded. On failure nextSeq_ stays, so the next record
// gets the same seq and no gap arises.
bool Spool::Append(std::string_view payload, std::string& error) {
  if (fd_ < 0 || segments_.empty() || segments_.back().size >= options_.segmentBytes) {
    if (!StartSegment(error)) return false;
  }
  Segment& segment = segments_.back();
  const std::string bytes = RecordBytes(nextSeq_, payload);
  if (!WriteAll(fd_, bytes) || fdatasync(fd_) != 0) {
    // The text is made before ftruncate and close, which could change errno.
    error = "the spool segment " + segment.path + " cannot be written: " + std::strerror(errno);
    // What was written of it goes again: the record does not count.
    if (ftruncate(fd_, static_cast<off_t>(segment.size)) != 0) {
      close(fd_);
      fd_ = -1;
    }
    return false;
  }
  segment.lastSeq = nextSeq_++;
  segment.size += static_cast<int64_t>(bytes.size());
  // The limit is applied after the write and spares the newest segment, so a single segment can
  // stand above maxBytes.
  bytes_ += static_cast<int64_t>(bytes.size());
  while (bytes_ > options_.maxBytes && segments_.size() > 1) DropOldest();
  return true;
}

void Spool::DropOldest() {
  const Segment oldest = segments_.front();
  segments_.erase(segments_.begin());
  unlink(oldest.path.c_str());
  bytes_ -= oldest.size;
  if (oldest.lastSeq > acked_) {
    // For a segment 11 to 20 with 14 acknowledged this adds 20 - 14 = 6; with 5 acknowledged, 20 -
    // 10 = 10, as the max keeps seqs before the segment out of the count.
    dropped_ += oldest.lastSeq - std::max(acked_, oldest.firstSeq - 1);
    // Gone is as good as acknowledged: nothing below the next segment is ours to send.
    acked_ = oldest.lastSeq;
    std::erase_if(ackedAhead_, [&](uint64_t s) { return s <= acked_; });
    WriteCheckpoint();
  }
  readSeq_ = std::max(readSeq_, acked_ + 1);
  // Erasing the front segment shifts the indexes, so readSegment_ no longer fits; closing makes
  // ReadNext seek again by seq.
  CloseReader();
}

void Spool::RemoveAckedSegments() {
  // The newest segment stays even when all of it is acknowledged, as fd_ still appends to it.
  while (segments_.size() > 1 && segments_.front().lastSeq <= acked_) {
    unlink(segments_.front().path.c_str());
    bytes_ -= segments_.front().size;
    segments_.erase(segments_.begin());
    CloseReader();
  }
}

// Written beside the old file and renamed over it, so a failed write leaves the old checkpoint
// standing. The failure is not reported: an older number only means that reports still in the
// segments are sent again after a restart.
void Spool::WriteCheckpoint() {
  const std::string path = options_.dir + "/" + kCheckpointName;
  const std::string temp = path + ".new";
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  const bool written = WriteAll(fd, std::to_string(acked_) + "\n");
  close(fd);
  if (written) rename(temp.c_str(), path.c_str());
}

// Acknowledgements may come out of order. With acked_ at 4, seqs 6 and 7 wait in ackedAhead_,
// sorted and without doubles; when 5 comes, acked_ runs on to 7 and the checkpoint is written
// once.
void Spool::Acknowledge(uint64_t seq) {
  if (seq <= acked_) return;
  if (seq != acked_ + 1) {
    const auto at = std::lower_bound(ackedAhead_.begin(), ackedAhead_.end(), seq);
    if (at == ackedAhead_.end() || *at != seq) ackedAhead_.insert(at, seq);
    return;
  }
  acked_ = seq;
  while (!ackedAhead_.empty() && ackedAhead_.front() == acked_ + 1) {
    acked_ = ackedAhead_.front();
    ackedAhead_.erase(ackedAhead_.begin());
  }
  WriteCheckpoint();
  RemoveAckedSegments();
}

// With the next seq 11, acked_ 4 and seqs 6 and 7 acknowledged ahead, 11 - 1 - 4 - 2 leaves 4: the
// records 5, 8, 9 and 10.
uint64_t Spool::Depth() const { return nextSeq_ - 1 - acked_ - ackedAhead_.size(); }

// Seqs in ackedAhead_ are not left out, so records acknowledged out of order are read again as
// well.
void Spool::Rewind() {
  readSeq_ = acked_ + 1;
  CloseReader();
}

void Spool::CloseReader() {
  if (readFd_ >= 0) close(readFd_);
  readFd_ = -1;
}

// Opens the first segment reaching readSeq_, at its start: records differ in length, so ReadNext
// walks over the earlier ones. A segment without records has lastSeq 0 and is passed by.
bool Spool::SeekCursor() {
  for (size_t i = 0; i < segments_.size(); ++i) {
    const Segment& s = segments_[i];
    if (s.lastSeq < readSeq_) continue;
    readFd_ = open(s.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (readFd_ < 0) return false;
    readSegment_ = i;
    readOffset_ = 0;
    return true;
  }
  return false;
}

// The record at the cursor; false at the segment's end or at a record that is not whole.
bool Spool::ReadAtCursor(SpoolRecord& record) {
  const Segment& segment = segments_[readSegment_];
  // Measured against the counted size, not the file's length, so bytes left by a failed append are
  // not read.
  if (readOffset_ + static_cast<int64_t>(kHeaderBytes) > segment.size) return false;
  std::string bytes(kHeaderBytes, '\0');
  if (pread(readFd_, bytes.data(), kHeaderBytes, readOffset_) != static_cast<ssize_t>(kHeaderBytes))
    return false;
  const uint64_t length = GetLe(reinterpret_cast<const uint8_t*>(bytes.data()), 4);
  if (length > kLongestPayload ||
      readOffset_ + static_cast<int64_t>(kHeaderBytes + length) > segment.size)
    return false;
  bytes.resize(kHeaderBytes + length);
  if (pread(readFd_, bytes.data() + kHeaderBytes, length,
            readOffset_ + static_cast<off_t>(kHeaderBytes)) != static_cast<ssize_t>(length))
    return false;
  // The header is still at the front of bytes, so the whole record is checked here. A bad checksum
  // gives 0 and leaves the offset where it was.
  const size_t size = ParseRecord(bytes, 0, record);
  readOffset_ += static_cast<int64_t>(size);
  return size != 0;
}

bool Spool::ReadNext(SpoolRecord& record) {
  // Once all is read the segment stays open with its offset, so a record appended later is found
  // without a new seek.
  while (readSeq_ < nextSeq_) {
    if (readFd_ < 0 && !SeekCursor()) return false;
    if (!ReadAtCursor(record)) {
      // This segment is read to its end (or spoilt): on with the next one.
      CloseReader();
      if (readSegment_ + 1 >= segments_.size()) return false;
      // Moves on past a spoilt rest: if segment 1 to 10 fails at 6 and the next begins at 11,
      // readSeq_ goes from 6 to 11. Otherwise SeekCursor would open the same segment again without
      // end.
      readSeq_ = std::max(readSeq_, segments_[readSegment_ + 1].firstSeq);
      continue;
    }
    if (record.seq < readSeq_) continue;
    readSeq_ = record.seq + 1;
    return true;
  }
  return false;
}

}  // namespace mon
