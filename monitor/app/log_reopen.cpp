#include "monitor/app/log_reopen.h"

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

bool ReopenLogsIfAsked(const ReopenTell& tell) {
  if (!host::TakeReopenRequest()) return false;
  Tell(tell, ReopenDataLog(), TheSettings().logFileName);
  Tell(tell, ReopenProtocolFile(), kProtocolFileName);
  return true;
}

}  // namespace mon
