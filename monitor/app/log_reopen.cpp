/*
 * Closes and reopens the data log, then the protocol file, once a reopen request is pending, and
 * passes each failure on as a line of text.
 */
#include "monitor/app/log_reopen.h"
#include "monitor/app/monitor_session.h"

#include "monitor/core/protocol_file.h"
#include "monitor/core/settings.h"
#include "monitor/screens/data_log.h"
#include "platform/dos_error.h"
#include "platform/exit_hooks.h"

namespace mon {

namespace {

void Tell(const ReopenTell& tell, int error, const std::string& name) {
  if (error == host::dos_error::kOk || !tell) return;
  tell("reopen failed: " + name + ": " + std::to_string(error) + " " + host::DosErrorText(error));
}

}  // namespace

bool ReopenLogsIfAsked(ScreenSession& session, const ReopenTell& tell) {
  if (!host::TakeReopenRequest()) return false;
  // The reopening is Tell's argument, so it runs even with an empty tell; only the message is
  // dropped.
  Tell(tell, ReopenDataLog(session.dataLog), session.settings.logFileName);
  Tell(tell, ReopenProtocolFile(session.protocol), kProtocolFileName);
  return true;
}

}  // namespace mon
