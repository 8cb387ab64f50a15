#pragma once
#include <sys/types.h>

#include <string>
#include <string_view>

// The hidden temporaries in which a replacing file is written beside the name it replaces
// (".NAME.PID-N.new"), and the clearing of those a killed run left behind.
namespace host {

std::string ReplacingTempName(const std::string& name, pid_t pid, unsigned n);
// True when entry is exactly a temporary of name; pid is the process that made it.
bool IsReplacingTempOf(std::string_view entry, std::string_view name, pid_t& pid);
// Removes the temporaries of name in the folder that were made by this user and whose
// process is gone: plain files only, never a link; another user's or a running process's
// temporaries stay.
void RemoveLeftoverTemps(int dirFd, const std::string& name);

}  // namespace host
