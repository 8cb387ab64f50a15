#pragma once
#include <string>
#include <vector>

#include "install/installer_state.h"

// The installer's command-line words.
namespace inst {

// One argument, upper-cased and tested against the option names in order.
void ApplyArgument(RunOptions& options, const std::string& argument);
void ParseCommandLine(RunOptions& options, const std::vector<std::string>& arguments);

// The distribution directory named by sourceArg (its directory part, else that of the
// installer's own path), without a trailing "\".
std::string DistributionDir(const std::string& sourceArg, const std::string& programPath);

}  // namespace inst
