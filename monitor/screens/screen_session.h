#pragma once
#include "monitor/core/core_session.h"
#include "monitor/screens/banner_entries.h"
#include "monitor/screens/data_log.h"
#include "monitor/screens/onoff_log.h"
#include "monitor/screens/page_preparation.h"
#include "monitor/screens/status_help.h"
#include "monitor/screens/tag_display.h"

// One charger's records of the screens on top of its core: the logs, the banner entries,
// the page preparation and what the page display reads of the loop.
namespace mon {

struct ScreenSession : CoreSession {
  DataLog dataLog;
  OnOffLog onOff;
  BannerEntries banner;
  PagePreparation preparation;
  StatusHelpState statusHelp;
  LoopDisplayState loopDisplay;
};

}  // namespace mon
