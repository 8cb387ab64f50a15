/*
 * Sends generated reports or a loaded capture to the output in pieces of at most kPieceBytes.
 * RunSimulator starts the pacer first; SendBytes then cuts the data, and SendPiece waits for the
 * line, writes and moves the pacer on. The time limit is compared with the pacer's line time and
 * not with the clock, so it holds in fast mode too. wakeFd is polled here but not read, so an end
 * request stays visible to later checks.
 */
#include "tools/vkrsim/simulator.h"

#include <poll.h>

#include <algorithm>

#include "tools/vkrsim/replay.h"
#include "tools/vkrsim/stream.h"

namespace vkrsim {
namespace {

enum class Flow { Go, End, Fail };

constexpr int kListenerPollMs = 100;

// Sleeps in the wake pipe's poll so that an end request cuts the wait short.
void Sleep(const Simulator& sim, int milliseconds) {
  // poll takes a negative timeout as a wait without end.
  if (milliseconds <= 0) return;
  pollfd p{sim.wakeFd, POLLIN, 0};
  poll(&p, sim.wakeFd >= 0 ? 1 : 0, milliseconds);
}

bool LimitReached(const Simulator& sim) {
  return sim.options.seconds > 0 && sim.pacer.dueSeconds >= sim.options.seconds;
}

// Returns when the next byte is due and also on an end request, so the caller has to ask
// StopRequested itself.
void WaitForLine(const Simulator& sim) {
  while (!StopRequested(sim)) {
    int ms = MillisUntilDue(sim.pacer, std::chrono::steady_clock::now());
    if (ms <= 0) return;
    Sleep(sim, ms);
  }
}

Flow SendPiece(Simulator& sim, const uint8_t* data, size_t size) {
  for (;;) {
    WaitForLine(sim);
    if (StopRequested(sim)) return Flow::End;
    switch (WriteOut(*sim.out, data, size, sim.options.fast)) {
      case WriteStatus::Written:
      case WriteStatus::Dropped:
        // Dropped bytes use up line time as well; a blocked piece does not reach this point and is
        // offered again uncounted.
        PaceBytes(sim.pacer, size);
        sim.bytesSent += size;
        return Flow::Go;
      case WriteStatus::Blocked:
        // Nobody on the pty: a poll for room would return at once, so wait for a reader.
        if (!ListenerPresent(*sim.out)) {
          Sleep(sim, kListenerPollMs);
        } else if (WaitWritable(*sim.out, sim.wakeFd, kListenerPollMs)) {
          return Flow::End;
        }
        continue;
      case WriteStatus::Closed: return Flow::End;
      case WriteStatus::Failed: sim.error = "cannot write the stream"; return Flow::Fail;
    }
  }
}

// `whole`: the bytes are a report, sent whole even when the time limit passes in it.
Flow SendBytes(Simulator& sim, const std::vector<uint8_t>& bytes, bool whole) {
  for (size_t at = 0; at < bytes.size(); at += kPieceBytes) {
    if (!whole && LimitReached(sim)) return Flow::End;
    Flow f = SendPiece(sim, bytes.data() + at, std::min(kPieceBytes, bytes.size() - at));
    if (f != Flow::Go) return f;
  }
  return Flow::Go;
}

// A pause on the line; in a file it has no meaning when nothing paces the output.
void Silence(Simulator& sim, double seconds) {
  if (seconds <= 0) return;
  PaceSilence(sim.pacer, seconds);
  // Without fast the later due time makes the next WaitForLine wait; a fast pacer does not wait,
  // so the pause is slept here.
  if (sim.options.fast && sim.out->kind != SinkKind::File) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The cast drops the fraction: 0.4 ms left would mean no sleep and a busy loop without the
    // added millisecond.
    while (!StopRequested(sim) && std::chrono::steady_clock::now() < end)
      Sleep(sim, static_cast<int>(std::chrono::duration<double, std::milli>(
                                      end - std::chrono::steady_clock::now())
                                      .count()) +
                     1);
  }
}

int Finish(Flow flow) { return flow == Flow::Fail ? 1 : 0; }

int RunReplay(Simulator& sim) {
  Capture capture;
  if (!LoadCapture(sim.options.replay, capture, sim.error)) return 1;
  return Finish(SendBytes(sim, capture.bytes, false));
}

int RunModel(Simulator& sim) {
  StreamOptions so;
  so.profile = sim.options.profile;
  so.noise = sim.options.noise;
  so.gapSeconds = sim.options.gapSeconds;
  so.gapEvery = sim.options.gapEvery;
  so.hot = sim.options.hot;
  so.seed = sim.options.seed;
  so.byteRate = sim.pacer.byteRate;
  so.fileProfile = sim.options.fileProfile;
  so.kmConstant = sim.options.kmConstant;
  Stream stream;
  StartStream(stream, so);
  Flow flow = Flow::Go;
  while (flow == Flow::Go && !StopRequested(sim) && !LimitReached(sim) &&
         (sim.options.reports == 0 || sim.reportsSent < sim.options.reports)) {
    Chunk chunk = NextChunk(stream);
    Silence(sim, chunk.silenceBefore);
    if (LimitReached(sim)) break;  // the time ran out in the pause before the report
    flow = SendBytes(sim, chunk.bytes, true);
    // A report cut short by an end request is not counted.
    if (flow == Flow::Go) ++sim.reportsSent;
  }
  return Finish(flow);
}

}  // namespace

double LineByteRate(const SimOptions& options) {
  if (!options.fileProfile) return ByteRate();
  const mon::LinkProfile& p = *options.fileProfile;
  // Even parity with 1 stop bit gives 1 + 8 + 1 + 1 = 11 bit times per byte; no parity gives 10,
  // which at 9600 baud is 960 bytes a second.
  const int parityBits = (p.parity == 'n' || p.parity == 'N') ? 0 : 1;
  return ByteRate(p.baud, 1 + 8 + parityBits + p.stopBits);
}

bool StopRequested(const Simulator& sim) {
  if (sim.wakeFd < 0) return false;
  pollfd p{sim.wakeFd, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

int RunSimulator(Simulator& sim) {
  StartPacer(sim.pacer, LineByteRate(sim.options), sim.options.fast);
  // OpenOutput resets the Output, so the descriptor is handed over after it; pty writes and the
  // drain at close poll it.
  sim.out->wakeFd = sim.wakeFd;
  return sim.options.replay.empty() ? RunModel(sim) : RunReplay(sim);
}

}  // namespace vkrsim
