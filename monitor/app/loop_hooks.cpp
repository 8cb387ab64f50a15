/*
 * Keeps the one set of callbacks through which the main loop reaches the data log, page
 * preparation and banner. It starts with defaults, and each install function replaces its own
 * group only, so the two can run in either order.
 */
#include "monitor/app/loop_hooks.h"

#include "monitor/core/settings.h"
#include "monitor/screens/banner.h"
#include "monitor/screens/banner_entries.h"
#include "monitor/screens/charger_page.h"
#include "monitor/screens/data_log.h"
#include "monitor/screens/page_preparation.h"

namespace mon {

namespace {
LoopHooks DefaultHooks() {
  LoopHooks hooks;
  hooks.openDataLog = [] {};
  hooks.preparePage = [] { DrawChargerFrame(kVersionText); };
  hooks.writeLogHeader = [] {};
  hooks.writeLogTime = [] {};
  hooks.writeLogValues = [] {};
  hooks.closeDataLog = [] {};
  // A count of 0 keeps the main loop on the plain tag display, so the idle drawBannerPage below is
  // not reached.
  hooks.bannerCount = [] { return 0; };
  hooks.bannerWide = [] { return false; };
  hooks.drawBannerPage = [](int, int) {};
  return hooks;
}
}  // namespace

LoopHooks& TheLoopHooks() {
  static LoopHooks hooks = DefaultHooks();
  return hooks;
}

// Replaces the whole set at once, so data-log and banner hooks both go; references to the set stay
// valid.
void ResetLoopHooks() { TheLoopHooks() = DefaultHooks(); }

void InstallDataLogHooks() {
  LoopHooks& hooks = TheLoopHooks();
  hooks.openDataLog = OpenDataLog;
  hooks.writeLogHeader = WriteLogHeader;
  hooks.writeLogTime = WriteLogTime;
  hooks.writeLogValues = WriteLogValues;
  hooks.closeDataLog = CloseDataLog;
}

void InstallBannerHooks() {
  LoopHooks& hooks = TheLoopHooks();
  hooks.preparePage = [] { PreparePage(); };
  hooks.bannerCount = [] { return TheBannerEntries().count; };
  hooks.bannerWide = [] { return TheBannerEntries().widePicture; };
  hooks.drawBannerPage = [](int offset, int size) { DrawBannerPage(offset, size); };
}

}  // namespace mon
