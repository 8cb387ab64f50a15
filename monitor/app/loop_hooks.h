#pragma once
#include <functional>

// What the main loop calls of the logs, the marking and the banner. Start-up installs the
// real operations; without them the page preparation draws the frame and the rest is idle.
namespace mon {

struct LoopHooks {
  std::function<void()> openDataLog;     // start-up: the overwrite question, the file made
  std::function<void()> preparePage;     // marking or tag file, then the frame
  std::function<void()> writeLogHeader;  // data-log header line
  std::function<void()> writeLogTime;    // time stamp that opens a data-log row
  std::function<void()> writeLogValues;  // the marked values and the row's end
  std::function<void()> closeDataLog;
  std::function<int()> bannerCount;      // banner entries
  std::function<bool()> bannerWide;      // a banner picture longer than 11 characters
  std::function<void(int offset, int size)> drawBannerPage;
};

LoopHooks& TheLoopHooks();
// Back to the defaults above.
void ResetLoopHooks();

// The data log's operations as openDataLog, writeLogHeader, writeLogTime, writeLogValues and
// closeDataLog.
void InstallDataLogHooks();
// The page preparation (marking or tag file, then the frame) and the banner's operations.
void InstallBannerHooks();

}  // namespace mon
