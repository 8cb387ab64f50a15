// vkrsim: the byte stream of a VKR or MORV charger into a pty, a serial device or a file.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/common/tool_options.h"
#include "tools/vkrsim/sim_options.h"
#include "tools/vkrsim/sim_output.h"
#include "tools/vkrsim/simulator.h"

namespace {

// Read end and write end: the signal handler writes, and the simulator is given the read end as
// its wakeFd.
int g_wakePipe[2] = {-1, -1};

void OnEndSignal(int) {
  char c = 1;
  // write may be called in a signal handler. The pipe is non-blocking, so a full one cannot hang
  // the handler, and the bytes already waiting still wake the reader.
  ssize_t ignored = write(g_wakePipe[1], &c, 1);
  (void)ignored;
}

bool InstallEndSignals() {
  // The pipe must exist before the handlers are installed, because they write to it.
  if (pipe2(g_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction sa {};
  sa.sa_handler = OnEndSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a closed pipe is an EPIPE and an orderly end
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  vkrsim::SimOptions options;
  const int start =
      tools::StartTool("vkrsim", argc, argv, options, vkrsim::ParseOptions, vkrsim::HelpText);
  if (start >= 0) return start;
  std::string error;
  if (!InstallEndSignals()) {
    std::perror("vkrsim: pipe");
    return 1;
  }
  vkrsim::Output out;
  if (!vkrsim::OpenOutput(out, options, error)) {
    std::fprintf(stderr, "vkrsim: %s\n", error.c_str());
    return 1;
  }
  if (out.kind == vkrsim::SinkKind::Pty) {
    std::printf("%s\n", out.ptyPath.c_str());
    std::fflush(stdout);
  }
  vkrsim::Simulator sim;
  sim.options = options;
  sim.out = &out;
  sim.wakeFd = g_wakePipe[0];
  int code = vkrsim::RunSimulator(sim);
  vkrsim::CloseOutput(out);
  if (code != 0) std::fprintf(stderr, "vkrsim: %s\n", sim.error.c_str());
  return code;
}
