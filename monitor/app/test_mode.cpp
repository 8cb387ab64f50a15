#include "monitor/app/test_mode.h"
#include "monitor/app/monitor_session.h"

#include <cmath>

#include "monitor/app/main_loop.h"
#include "monitor/core/settings.h"
#include "monitor/core/tag_table.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "platform/sound.h"

namespace mon {

namespace {
constexpr int32_t kMillisPerDay = 86400000;

// The milliseconds of the day start again at midnight: an alarm that began before it
// still ends 30 s later.
int32_t MillisSince(int32_t start, int32_t t) {
  // Start 86390000 and t 20000 differ by -86370000; the added day turns that into 30000.
  return ((t - start) % kMillisPerDay + kMillisPerDay) % kMillisPerDay;
}
}  // namespace

void PlayEndTones() {
  for (int i = 0; i <= 12; ++i) {
    host::Tone(static_cast<int>(std::lround(440 * std::exp(i * std::log(2.0) / 6))), 30);
  }
  host::NoSound();
}

void PlaySiren() {
  for (int i = 220; i <= 660; ++i) host::Tone(6 * i, 1);
  for (int i = 660; i >= 200; --i) host::Tone(6 * i, 1);
  host::NoSound();
}

void SuperviseTest(MonitorSession& session) {
  MainLoop& loop = session.loop;
  const Settings& settings = session.settings;
  double tEnd = GetTagValue(session.tags, "T_END");
  loop.fOutAverage = (GetTagValue(session.tags, "F_OUT") + 2 * loop.fOutAverage) / 3;
  if (tEnd > kDeratingTemperature && loop.fOutReference * 0.95 > loop.fOutAverage) {
    int32_t t = host::MillisOfDay();
    if (loop.alarmStart == 0) {
      loop.alarmStart = t;
    } else if (MillisSince(loop.alarmStart, t) > kDeratingMillis) {
      loop.key = 'N';
      if (!settings.noSound) PlayEndTones();
    }
    return;
  }
  if (tEnd > kSirenTemperature) {
    host::ActiveScreen().ClrScr();
    if (!settings.noSound) PlaySiren();
    SetUpPage(session);
  }
  if (tEnd < kCoolTemperature) loop.fOutReference = loop.fOutAverage;
  loop.alarmStart = 0;
}

}  // namespace mon
