/*
 * Fills the table of callbacks through which the main loop reaches the data log, the page
 * preparation and the banner. The constructor gives every hook a default, and the two installers
 * then replace separate sets of them, so their order does not matter. The hooks keep no state of
 * their own and work on the session passed in.
 */
#include "monitor/app/loop_hooks.h"

#include "monitor/core/profile_lock.h"
#include "monitor/core/settings.h"
#include "monitor/screens/banner.h"
#include "monitor/screens/banner_entries.h"
#include "monitor/screens/charger_page.h"
#include "monitor/screens/data_log.h"
#include "monitor/screens/page_preparation.h"
#include "monitor/screens/screen_session.h"

namespace mon {

// The loop calls its hooks untested, and an empty std::function would throw. With a bannerCount of
// 0 no banner page fits, so the loop draws single tags.
LoopHooks::LoopHooks()
    : openDataLog([](ScreenSession&) {}),
      preparePage([](ScreenSession& session) {
        DrawChargerFrame(session, kVersionText);
        // RunPass prepares the page again whenever activeProfile differs from lockedProfile, so
        // drawing the frame alone is not enough.
        LockPageProfile(session.tags, session.receiver);
      }),
      writeLogHeader([](ScreenSession&) {}),
      writeLogTime([](ScreenSession&) {}),
      writeLogValues([](ScreenSession&) {}),
      closeDataLog([](ScreenSession&) {}),
      bannerCount([](const ScreenSession&) { return 0; }),
      bannerWide([](const ScreenSession&) { return false; }),
      drawBannerPage([](ScreenSession&, int, int) {}) {}

void InstallDataLogHooks(LoopHooks& hooks) {
  hooks.openDataLog = [](ScreenSession& session) { OpenDataLog(session); };
  hooks.writeLogHeader = [](ScreenSession& session) { WriteLogHeader(session); };
  hooks.writeLogTime = [](ScreenSession& session) { WriteLogTime(session.dataLog); };
  hooks.writeLogValues = [](ScreenSession& session) { WriteLogValues(session); };
  hooks.closeDataLog = [](ScreenSession& session) { CloseDataLog(session.dataLog); };
}

void InstallBannerHooks(LoopHooks& hooks) {
  hooks.preparePage = [](ScreenSession& session) { PreparePage(session); };
  hooks.bannerCount = [](const ScreenSession& session) { return session.banner.count; };
  hooks.bannerWide = [](const ScreenSession& session) { return session.banner.widePicture; };
  hooks.drawBannerPage = [](ScreenSession& session, int offset, int size) {
    DrawBannerPage(session, offset, size);
  };
}

}  // namespace mon
