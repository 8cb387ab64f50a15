#pragma once
#include <functional>

// What the main loop calls of the logs, the marking and the banner. Start-up installs the
// real operations; without them the page preparation draws the frame and the rest is idle.
// Each gets the session the loop runs.
namespace mon {

struct ScreenSession;

struct LoopHooks {
  using Step = std::function<void(ScreenSession&)>;
  Step openDataLog;     // start-up: the overwrite question, the file made
  Step preparePage;     // marking or tag file, then the frame
  Step writeLogHeader;  // data-log header line
  Step writeLogTime;    // time stamp that opens a data-log row
  Step writeLogValues;  // the marked values and the row's end
  Step closeDataLog;
  std::function<int(const ScreenSession&)> bannerCount;  // banner entries
  std::function<bool(const ScreenSession&)> bannerWide;  // a banner picture longer than 11
  std::function<void(ScreenSession&, int offset, int size)> drawBannerPage;

  LoopHooks();  // the defaults above
};

// The data log's operations as openDataLog, writeLogHeader, writeLogTime, writeLogValues and
// closeDataLog.
void InstallDataLogHooks(LoopHooks& hooks);
// The page preparation (marking or tag file, then the frame) and the banner's operations.
void InstallBannerHooks(LoopHooks& hooks);

}  // namespace mon
