#pragma once
#include <functional>
#include <string>

// SIGUSR1, the convention of daemons after a log rotation: every open log file (data log,
// protocol file) is closed and opened again under its name. The on/off log needs nothing:
// it is opened for every record.
namespace mon {

struct ScreenSession;

// What went wrong, one line per file (CP437); the headless run turns it into an event.
using ReopenTell = std::function<void(const std::string& line)>;

// Reopens the logs when SIGUSR1 came since the last call; true when it did.
bool ReopenLogsIfAsked(ScreenSession& session, const ReopenTell& tell = {});

}  // namespace mon
