#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "monitor/core/byte_source.h"
#include "monitor/core/receiver_events.h"
#include "monitor/core/tag_table.h"

// The device link receiver: finds reports in the byte stream, checks them and decodes
// their words into the active tag table.
namespace mon {

// Large enough for (reportWords + 2) words of the largest device kind.
constexpr int kReceiveBufferSize = (kMaxReportWords + 2) * 4;
// A hunt ends after this many tries without the marker (at least; see HuntLimit).
constexpr int kHuntTries = 275;
// Backlog rule: reports are skipped above this many waiting bytes.
constexpr int kSkipThreshold = 550;
constexpr int kSkipDivisor = 275;
constexpr int kMaxSkips = 5;
// The longest idle wait of a simulated clock (the receiver's idle hook). The real wait lasts until
// the bytes of the report are in, a key comes or the next check is due: each wake costs CPU while
// the line is quiet.
constexpr int kIdleWaitMs = 100;
constexpr int kNoDeadline = -1;
// More seconds of silence than this switch the device off.
constexpr int kSilenceSeconds = 5;

// What the receiver talks to; tests replace these.
struct ReceiverLinks {
  ByteSource* source = nullptr;        // nullptr: the session's serial driver
  std::function<bool()> abortPending;  // empty: the toolkit's key queue
  std::function<void(int ms)> idle;    // empty: host::WaitForInput
  int longestWaitMs = kNoDeadline;     // an idle wait ends by then (a watchdog to kick)
  ReceiverListeners listeners;         // told what happens, in this order
};

// Kept between calls. Start-up sets nextProfile, timeoutBase and appliedProfile; the main
// loop sets silenceStart after every call and fill to 0 later in the same pass, and in the
// time mode restarts timeoutBase.
struct Receiver {
  std::array<uint8_t, kReceiveBufferSize> buffer{};  // byte 0 is the marker's first byte
  uint16_t fill = 0;                                 // bytes held in buffer
  bool invalid = true;                               // the current report is not (yet) valid
  uint16_t failures = 0;          // invalid reports since the last profile switch or valid report
  uint16_t resyncs = 0;           // shown in the debug display
  int16_t nextProfile = 1;        // profile taken at the next switch
  int16_t appliedProfile = 0;     // profile whose line settings the port has, 0 = none
  int32_t silenceStart = 0;       // seconds of the year when reception went quiet, 0 = not
  int32_t timeoutBase = 0;        // milliseconds of the day, start of the timeout period
  bool driving = false;           // kind KdxFahren, KdxFahralt or Ztr
  bool drivingWithSpeed = false;  // kind KdxFahralt or Ztr
  bool abortSeen = false;         // an abort key was found during this call
  int idleAttempts = 0;           // attempts in a row that took no byte
  int16_t decodedProfile = 0;     // profile whose table holds the last valid report, 0 = none
  uint16_t reportBytes = 0;       // bytes of the last valid report, marker to marker, at buffer[0]
  ReceiverLinks links;
};

struct CoreSession;

// The listener hears every event of the receiver from now on.
void SubscribeToReceiver(Receiver& rx, ReceiverListener listener);
// Tells the receiver's listeners of an event that happened outside it (the end of the run).
void PublishReceiverEvent(const Receiver& rx, const ReceiverEvent& event);

// Returns when a valid report has been decoded into the active table, or early when an
// abort key (F10, Esc, Ctrl-C) waits in the key queue, which it leaves there.
void ReceiveReport(CoreSession& core);
// The bytes of the report just decoded, marker to marker (empty when none is valid); good
// until the next ReceiveReport.
std::string_view LastReportBytes(const Receiver& rx);

// The profile after this one in the chain of the automatic switch: 1, 2, 3, ..., 1.
int16_t NextInChain(const TagTableState& tags, int profile);
// The frame marker of a profile: its slot-0 reference as a 32-bit pattern (16 bits with
// 2-byte words).
uint32_t FrameMarkerOf(const LinkProfile& profile);
// Reports skipped for this many waiting bytes.
int SkipCount(int waiting, bool timeMode);

}  // namespace mon
