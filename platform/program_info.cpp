/*
 * Small independent helpers that read the environment, the standard descriptors and the clock,
 * plus one that changes signal handling for the whole process.
 */
#include "platform/program_info.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace host {

std::string VersionLine(std::string_view program) {
  return std::string(program) + " " + CM_VERSION_TEXT + "\n";
}

bool GermanHelp() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // The first non-empty variable decides alone: LC_ALL=en_US beats LANG=de_DE.
    if (value && *value) return std::string_view(value).starts_with("de");
  }
  return false;
}

bool HasTerminal() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

std::string IsoLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
  const int offset = static_cast<int>(local.tm_gmtoff / 60) % (24 * 60);
  // The sign is split off first, since division and remainder would both carry it: -210 minutes
  // prints as -03:30.
  const int magnitude = offset < 0 ? -offset : offset;
  char zone[16];
  std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+', magnitude / 60,
                magnitude % 60);
  return std::string(stamp) + zone;
}

}  // namespace host

#include <csignal>

namespace host {
void IgnoreBrokenPipe() { std::signal(SIGPIPE, SIG_IGN); }
}  // namespace host
