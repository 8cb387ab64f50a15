#pragma once
#include <vector>

namespace host {

struct ToneRecord {
  int hz;  // 0 for NoSound
  int ms;  // how long it sounded before the next change (Tone: its duration)
};

enum class SoundBackend { Speaker, Bell, Capture, Silent };

// Chooses the backend: the tone ioctl where the terminal is a Linux console that permits
// it, else the terminal bell (at most one bell per 200 ms).
void SoundInit();
void SetSoundBackend(SoundBackend backend);
SoundBackend CurrentSoundBackend();

// Starts a tone that lasts until NoSound or the next Sound (DOS semantics).
void Sound(int hz);
void NoSound();
// Sound(hz), Delay(ms), NoSound().
void Tone(int hz, int ms);

// Capture backend: every Sound with the time it lasted, in order.
const std::vector<ToneRecord>& CapturedTones();
void ClearCapturedTones();
// For tests: silent backend, no tone sounding, nothing captured.
void ResetSound();

}  // namespace host
