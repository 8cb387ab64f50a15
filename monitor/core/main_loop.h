#pragma once
#include <cstdint>

#include "toolkit/hot_zones.h"

// The monitor's one loop: a report, the derived tags, the page, the data-log row, the key
// labels and one poll of keyboard and mouse per pass; F1 to F5, space, 'S' and F10.
namespace mon {

// Exit code when the temperature test ended (by itself or by 'N'): the calling script runs
// its follow-up command on it.
constexpr int kTestEndExitCode = 10;

struct MainLoop {
  int32_t stopwatchStart = 0;     // seconds of the year; below 0: time of day shown
  double stopwatchDistance = 0;   // KMZ when the stopwatch was last started
  int32_t now = 0;                // seconds of the year, read once per pass
  int32_t lastLogTime = 0;
  bool logLineDue = false;
  int bannerOffset = 0;
  int bannerPageSize = 0;
  bool bannerShown = false;       // this pass drew the banner page
  uint16_t key = 0;
  double fOutAverage = 0;         // test mode
  double fOutReference = 59000;
  int32_t alarmStart = 0;         // milliseconds of the day, 0 = not running
  int32_t loopPeriod = 0;         // time mode
  int freeRingLevel = 0;
  int spareLevel = 0;
  bool ended = false;
  int exitCode = 0;
  tk::ZoneList zones;
};

MainLoop& TheMainLoop();
void ResetMainLoop();

// One pass; false once the exit sequence has run.
bool RunPass();
// Passes until the end; returns the exit code (the exit sequence has run).
int RunMainLoop();

// Derived values (pure, for the pass and for tests).
int32_t ZeitValue(int32_t now, int32_t stopwatchStart);
double KmhMitValue(int32_t now, int32_t stopwatchStart, double kmz, double stopwatchDistance);

// The keys of a pass.
void PressF1();
void PressF2();
void PressF3();
void PressF4();
void PressF5();
void PressSpace();
// Step 6 of a pass: page preparation on a profile change (also after the siren).
void SetUpPage();
void ExitSequence();

}  // namespace mon
