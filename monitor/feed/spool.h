#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The broker feed's durable queue: every report is a record in an append-only segment file
// before it counts as received, and leaves only when the broker has acknowledged it. The
// way log shippers keep what they forward: a checkpoint of the last acknowledged `seq`,
// resumed after a crash, a duplicate rather than a gap.
//
// On disk, in one folder:
//   NNNNNNNNNNNNNNNNNNNN.seg  records from the seq in the name on, each
//                              [u32 length][u32 CRC-32 of seq and payload][u64 seq][payload]
//                              (little-endian); a torn last record is cut back at open
//   ACKED                      the last acknowledged seq as text, replaced by rename
//   LOCK                       held (flock) by the one monitor that uses the folder
// The next seq is one above the highest record or checkpoint found, so it survives any end
// of the process; the newest segment is never removed, so its last record keeps the count.
//
// fsync policy: every record is flushed with fdatasync before Append returns (and the folder
// when a segment is born). A report a second costs one flush a second; in exchange a record
// handed to the broker is on the disk, so no power loss can make a published seq be given
// out again. The checkpoint is not flushed: lost, it only brings duplicates.
//
// Not thread-safe: the owner serialises the calls.
namespace mon {

struct SpoolRecord {
  uint64_t seq = 0;
  std::string payload;
};

struct SpoolOptions {
  std::string dir;
  int64_t maxBytes = 64LL * 1024 * 1024;  // past it the oldest segments go
  int64_t segmentBytes = 0;               // 0: maxBytes / 16, at most 1 MB
};

class Spool {
 public:
  Spool() = default;
  ~Spool();
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  // Makes the folder if needed, reads segments and checkpoint, cuts a torn tail. False
  // with a reason when the folder cannot be used.
  bool Open(const SpoolOptions& options, std::string& error);
  void Close();

  // The seq the next Append gives its record.
  uint64_t NextSeq() const { return nextSeq_; }
  // Writes and flushes one record; false (error set) when the disk refused it, and the
  // seq is not used up then.
  bool Append(std::string_view payload, std::string& error);

  // The next record not yet handed out since the last Rewind; false when there is none.
  bool ReadNext(SpoolRecord& record);
  // Hands out again from the first unacknowledged record (after a lost connection).
  void Rewind();
  // The broker acknowledged this seq; the checkpoint moves over every seq acknowledged
  // without a hole before it, and fully acknowledged segments are removed.
  void Acknowledge(uint64_t seq);

  uint64_t Acked() const { return acked_; }
  // Records kept and not acknowledged.
  uint64_t Depth() const;
  int64_t Bytes() const { return bytes_; }
  // Unacknowledged records dropped past maxBytes since Open.
  uint64_t Dropped() const { return dropped_; }

 private:
  struct Segment {
    std::string path;
    uint64_t firstSeq = 0;
    uint64_t lastSeq = 0;  // 0: no record yet
    int64_t size = 0;
  };
  bool LoadSegment(Segment& segment, bool newest);
  bool StartSegment(std::string& error);
  void DropOldest();
  void RemoveAckedSegments();
  void WriteCheckpoint();
  bool SeekCursor();
  bool ReadAtCursor(SpoolRecord& record);
  void CloseReader();

  SpoolOptions options_;
  std::vector<Segment> segments_;
  int fd_ = -1;      // the newest segment, open for appending
  int lockFd_ = -1;  // LOCK, held while open
  uint64_t nextSeq_ = 1;
  uint64_t acked_ = 0;
  std::vector<uint64_t> ackedAhead_;  // acknowledged above a hole, sorted
  int64_t bytes_ = 0;
  uint64_t dropped_ = 0;
  // Where ReadNext goes on: the segment open for reading and the offset in it.
  int readFd_ = -1;
  size_t readSegment_ = 0;
  int64_t readOffset_ = 0;
  uint64_t readSeq_ = 1;
};

}  // namespace mon
