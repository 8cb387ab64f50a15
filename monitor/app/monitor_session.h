#pragma once
#include "monitor/app/headless.h"
#include "monitor/app/headless_feed.h"
#include "monitor/app/loop_hooks.h"
#include "monitor/app/remote_monitor.h"
#include "monitor/core/counting_source.h"
#include "monitor/screens/screen_session.h"

// Everything the monitor knows about one charger and its run: the core's and the screens'
// records, the loop's hooks, the headless state and the broker's links. The program makes
// one and passes it down by reference; a test makes a fresh one.
namespace mon {

struct MonitorSession : ScreenSession {
  LoopHooks hooks;
  HeadlessState headless;
  CountingByteSource countedLine{serialSource};  // the headless run's source: bytes counted
  HeadlessFeed feed;
  RemoteLink remote;
};

}  // namespace mon
