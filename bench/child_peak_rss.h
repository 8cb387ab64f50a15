#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

// Whole-process memory of a tool: the peak resident set of one run (getrusage's ru_maxrss
// of the tool as /usr/bin/time reports it), the tool's output to /dev/null. Through time,
// not as our own child: Linux keeps the largest resident set a process had before its exec,
// and a child of the bench starts as a copy of the bench.
namespace bench_rss {

// A program built beside the bench (relative to the build folder).
inline std::string BuiltProgram(const std::string& relative) {
  char self[PATH_MAX] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string("./bench/x");
  dir = dir.substr(0, dir.find_last_of('/'));  // build/bench
  return dir.substr(0, dir.find_last_of('/')) + "/" + relative;
}

constexpr const char* kTimeProgram = "/usr/bin/time";

// The peak RSS of the run in KiB; -1 when it did not run or did not end with 0.
inline long PeakRssKib(const std::vector<std::string>& argv) {
  const std::string report = "/tmp/bench_rss_" + std::to_string(getpid()) + ".txt";
  std::vector<std::string> words = {kTimeProgram, "-f", "%M", "-o", report};
  words.insert(words.end(), argv.begin(), argv.end());
  std::vector<char*> args;
  for (const std::string& a : words) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  long kib = -1;
  std::ifstream(report) >> kib;
  std::remove(report.c_str());
  return kib;
}

}  // namespace bench_rss
