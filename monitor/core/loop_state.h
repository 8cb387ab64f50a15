#pragma once
#include <cstdint>

#include "toolkit/hot_zones.h"

// The main loop's state record: the stopwatch, the log timing, the banner page and the test
// mode's supervision. The loop itself runs a layer above; the logs and the test mode read it.
namespace mon {

// Exit code when the temperature test ended (by itself or by 'N'): the calling script runs
// its follow-up command on it.
constexpr int kTestEndExitCode = 10;

// The test mode's F_OUT reference until a pass at normal temperature measures it.
constexpr double kStartFOutReference = 59000;

struct MainLoop {
  int32_t stopwatchStart = 0;    // seconds of the year; below 0: time of day shown
  double stopwatchDistance = 0;  // KMZ when the stopwatch was last started
  int32_t now = 0;               // seconds of the year, read once per pass
  int32_t lastLogTime = 0;
  bool logLineDue = false;
  int bannerOffset = 0;
  int bannerPageSize = 0;
  bool bannerShown = false;  // this pass drew the banner page
  uint16_t key = 0;
  double fOutAverage = 0;  // test mode
  double fOutReference = kStartFOutReference;
  int32_t alarmStart = 0;  // milliseconds of the day, 0 = not running
  int32_t loopPeriod = 0;  // time mode
  int freeRingLevel = 0;
  int spareLevel = 0;
  bool ended = false;
  int exitCode = 0;
  tk::ZoneList zones;
};

}  // namespace mon
