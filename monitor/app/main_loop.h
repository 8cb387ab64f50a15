#pragma once
#include <cstdint>

#include "monitor/core/loop_state.h"

// The monitor's one loop: a report, the derived tags, the page, the data-log row, the key
// labels and one poll of keyboard and mouse per pass; F1 to F5, space, 'S' and F10.
namespace mon {

struct LoopHooks;
struct MonitorSession;
struct ScreenSession;

// One pass; false once the exit sequence has run.
bool RunPass(MonitorSession& session);
// Passes until the end; returns the exit code (the exit sequence has run).
int RunMainLoop(MonitorSession& session);

// Derived values (pure, for the pass and for tests).
int32_t ZeitValue(int32_t now, int32_t stopwatchStart);
double KmhMitValue(int32_t now, int32_t stopwatchStart, double kmz, double stopwatchDistance);

// The keys of a pass: F1 to F5, then space.
void ShowDeviceHelp(MonitorSession& session);
void ShowTripOrRestartIt(MonitorSession& session);
void ShowTotalDistance(MonitorSession& session);
void ShowStopwatchOrRestartIt(MonitorSession& session);
void ShowTimeOfDay(MonitorSession& session);
void TurnBannerPage(MonitorSession& session);
// Page preparation on a profile change (also after the siren).
void SetUpPage(MonitorSession& session);
void ExitSequence(ScreenSession& session, const LoopHooks& hooks);

}  // namespace mon
