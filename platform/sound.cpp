#include "platform/sound.h"

#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdint>

#include "platform/clock.h"
#include "platform/exit_hooks.h"
#include "platform/terminal.h"

namespace host {
namespace {

constexpr int kPitClock = 1193180;
// At most one bell in this time: a siren of 881 tones of 1 ms rings 5 times, not 881.
constexpr int64_t kBellGapMillis = 200;

struct SoundState {
  SoundBackend backend = SoundBackend::Silent;
  int speakerFd = -1;  // the terminal's own descriptor; never closed here
  int currentHz = 0;
  int64_t changedAt = 0;
  int64_t lastBellAt = -kBellGapMillis;
  std::vector<ToneRecord> captured;
  bool exitHookAdded = false;
};

SoundState& State() {
  static SoundState state;
  return state;
}

void CloseSpeaker() {
  auto& s = State();
  if (s.speakerFd >= 0) ioctl(s.speakerFd, KIOCSOUND, 0);
  s.speakerFd = -1;
}

// The tone ioctl needs a virtual console; probing with "off" tells whether it is allowed.
// Only the user's own terminal counts: /dev/console would beep at the machine, not at a
// user who came in over the network.
bool OpenSpeaker() {
  auto& s = State();
  for (int fd : {STDOUT_FILENO, STDIN_FILENO}) {
    if (isatty(fd) && ioctl(fd, KIOCSOUND, 0) == 0) {
      s.speakerFd = fd;
      return true;
    }
  }
  return false;
}

void Emit(int hz) {
  auto& s = State();
  switch (s.backend) {
    case SoundBackend::Speaker:
      if (s.speakerFd >= 0) ioctl(s.speakerFd, KIOCSOUND, hz > 0 ? kPitClock / hz : 0);
      break;
    case SoundBackend::Bell: {
      int64_t now = MonotonicMillis();
      if (hz > 0 && s.currentHz == 0 && now - s.lastBellAt >= kBellGapMillis) {
        RingBell();
        s.lastBellAt = now;
      }
      break;
    }
    case SoundBackend::Capture:
    case SoundBackend::Silent: break;
  }
}

void Change(int hz) {
  auto& s = State();
  if (hz < 0) hz = 0;
  if (hz == s.currentHz) return;
  int64_t now = MonotonicMillis();
  if (s.backend == SoundBackend::Capture) {
    if (!s.captured.empty()) s.captured.back().ms = static_cast<int>(now - s.changedAt);
    s.captured.push_back({hz, 0});
  }
  Emit(hz);
  s.currentHz = hz;
  s.changedAt = now;
}

}  // namespace

void SoundInit() {
  auto& s = State();
  if (s.backend == SoundBackend::Speaker) return;
  SetSoundBackend(OpenSpeaker() ? SoundBackend::Speaker : SoundBackend::Bell);
  if (s.backend == SoundBackend::Speaker && !s.exitHookAdded) {
    s.exitHookAdded = true;
    AddExitHook([] { NoSound(); });  // a tone must not outlive the program
  }
}

void SetSoundBackend(SoundBackend backend) {
  auto& s = State();
  if (s.currentHz != 0) Change(0);
  if (backend != SoundBackend::Speaker) CloseSpeaker();
  if (backend == SoundBackend::Speaker && s.speakerFd < 0 && !OpenSpeaker())
    backend = SoundBackend::Bell;
  s.backend = backend;
  s.currentHz = 0;
  s.changedAt = MonotonicMillis();
}

SoundBackend CurrentSoundBackend() { return State().backend; }

void Sound(int hz) { Change(hz); }

void NoSound() { Change(0); }

void Tone(int hz, int ms) {
  Sound(hz);
  Delay(ms);
  NoSound();
}

const std::vector<ToneRecord>& CapturedTones() { return State().captured; }

void ClearCapturedTones() {
  State().captured.clear();
  State().changedAt = MonotonicMillis();
}

void ResetSound() {
  auto& s = State();
  if (s.currentHz != 0 && s.speakerFd >= 0) ioctl(s.speakerFd, KIOCSOUND, 0);
  CloseSpeaker();
  bool hooked = s.exitHookAdded;
  s = SoundState{};
  s.exitHookAdded = hooked;
}

}  // namespace host
