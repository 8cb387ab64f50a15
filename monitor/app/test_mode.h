#pragma once

// The temperature test: the monitor watches the power stage's temperature and output
// frequency, sounds the alarms and ends the test by itself.
namespace mon {

struct MonitorSession;

constexpr double kDeratingTemperature = 115;
constexpr double kSirenTemperature = 118;
constexpr double kCoolTemperature = 110;
constexpr int kDeratingMillis = 30000;

// One pass without a key: may set the loop's key to 'N' (the test ends).
void SuperviseTest(MonitorSession& session);
// 13 rising tones from 440 to 1760 Hz, 30 ms each.
void PlayEndTones();
void PlaySiren();

}  // namespace mon
