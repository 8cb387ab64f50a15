/*
 * Keeps one table of callbacks with working defaults: log hooks that do nothing, no banner, and
 * the charger frame as the page. Callers can therefore run these hooks before a log or banner
 * installs its own.
 */
#include "monitor/core/loop_hooks.h"

#include "monitor/core/settings.h"
#include "monitor/screens/charger_page.h"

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

void ResetLoopHooks() { TheLoopHooks() = DefaultHooks(); }

}  // namespace mon
