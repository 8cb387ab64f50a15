#pragma once
#include <cstdint>

#include "monitor/core/loop_state.h"

// The monitor's one loop: a report, the derived tags, the page, the data-log row, the key
// labels and one poll of keyboard and mouse per pass; F1 to F5, space, 'S' and F10.
namespace mon {

// One pass; false once the exit sequence has run.
bool RunPass();
// Passes until the end; returns the exit code (the exit sequence has run).
int RunMainLoop();

// Derived values (pure, for the pass and for tests).
int32_t ZeitValue(int32_t now, int32_t stopwatchStart);
double KmhMitValue(int32_t now, int32_t stopwatchStart, double kmz, double stopwatchDistance);

// The keys of a pass: F1 to F5, then space.
void ShowDeviceHelp();
void ShowTripOrRestartIt();
void ShowTotalDistance();
void ShowStopwatchOrRestartIt();
void ShowTimeOfDay();
void TurnBannerPage();
// Page preparation on a profile change (also after the siren).
void SetUpPage();
void ExitSequence();

}  // namespace mon
