#pragma once
#include <cstdint>
#include <string_view>

// The service manager's notify protocol, without a library: one datagram of "NAME=value"
// lines to the socket in $NOTIFY_SOCKET (a path, or "@name" for an abstract socket).
namespace host {

// Sends the state ("READY=1", ...); false without a socket or when the send fails.
bool ServiceNotify(std::string_view state);
// The watchdog's period from $WATCHDOG_USEC (for this process when $WATCHDOG_PID names
// one), 0 without a watchdog.
int64_t WatchdogPeriodMillis();
// The longest a loop that kicks the watchdog may wait between two kicks; 0 without one.
int64_t WatchdogKickMillis();
// "WATCHDOG=1" when a kick is due (a quarter of the period has passed since the last).
void ServiceWatchdogKick();
// For tests: the next kick is due at once.
void ResetServiceWatchdog();

}  // namespace host
