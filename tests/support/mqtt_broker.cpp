/*
 * Runs a broker and a subscriber as child processes for tests and reads their output back from
 * files. ChildProcess forks, execs and reaps; MqttBroker and MqttSubscriber each own one. The
 * broker's constructor picks the port and writes the config, so Start can be called again after
 * Stop or Kill with both unchanged, and a subscriber takes its port from the broker.
 */
#include "tests/support/mqtt_broker.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace support {

namespace {

void Redirect(const std::string& path, int flags, int fd) {
  const int f = open(path.c_str(), flags, 0644);
  if (f >= 0) dup2(f, fd);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

sockaddr_in LocalAddress(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

bool ChildProcess::Start(const std::vector<std::string>& args, const std::string& folder,
                         const std::string& outPath, const std::string& errPath,
                         const std::vector<std::string>& env) {
  // A second Start ends the running child first, so overwriting pid_ leaves no earlier child
  // behind.
  Kill();
  pid_ = fork();
  if (pid_ == 0) {
    // The folder comes first, so relative output paths below resolve inside it. Exit code 126
    // means the folder could not be entered, 127 that execv failed; these show up through Wait, as
    // Start itself reports only whether fork worked.
    if (chdir(folder.c_str()) != 0) _exit(126);
    for (const std::string& entry : env) putenv(const_cast<char*>(entry.c_str()));
    Redirect("/dev/null", O_RDONLY, STDIN_FILENO);
    // O_APPEND keeps the output of earlier runs, so a broker's log spans its restarts.
    Redirect(outPath, O_WRONLY | O_CREAT | O_APPEND, STDOUT_FILENO);
    Redirect(errPath, O_WRONLY | O_CREAT | O_APPEND, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid_ > 0;
}

void ChildProcess::Signal(int sig) const {
  if (pid_ > 0) kill(pid_, sig);
}

void ChildProcess::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGCONT);
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

int ChildProcess::Wait(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) != pid_) {
    // On a timeout pid_ is kept, so the child can still be killed; after a reap it is cleared,
    // even when the result is -1.
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int FreeLocalPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  // Port 0 asks the kernel for an unused port, and getsockname reads back its number; 0 is
  // returned if either call fails.
  sockaddr_in address = LocalAddress(0);
  socklen_t size = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}

bool WaitForPort(int port, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = LocalAddress(port);
    const bool open = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    if (open) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

MqttBroker::MqttBroker(const std::string& folder, const std::string& extraConfig)
    : folder_(folder), port_(FreeLocalPort()) {
  // Run as root, the broker would turn into another user that cannot read the test's files.
  const passwd* me = getpwuid(geteuid());
  std::ofstream conf(folder_ + "/mosquitto.conf");
  // The search for "password_file" decides about anonymous clients: they are let in unless
  // extraConfig contains that word.
  conf << "user " << (me ? me->pw_name : "root") << "\n"
       << "persistence true\npersistence_location " << folder_ << "/\n"
       << "autosave_interval 1\nautosave_on_changes true\n"
       << "log_dest stderr\nlog_type all\n"
       << "listener " << port_ << " 127.0.0.1\n"
       << (extraConfig.find("password_file") == std::string::npos ? "allow_anonymous true\n" : "")
       << extraConfig;
}

MqttBroker::~MqttBroker() { process_.Kill(); }

bool MqttBroker::Start() {
  process_.Start({"/usr/sbin/mosquitto", "-c", folder_ + "/mosquitto.conf"}, folder_,
                 folder_ + "/mosquitto.out", folder_ + "/mosquitto.log");
  return WaitForPort(port_, 10000);
}

void MqttBroker::Stop() {
  process_.Signal(SIGTERM);
  // Wait gives -1 both on a timeout and after a death by signal; Kill acts only in the first case,
  // where pid_ is still set.
  if (process_.Wait(10000) < 0) process_.Kill();
}

std::string MqttBroker::Log() const { return ReadFile(folder_ + "/mosquitto.log"); }

MqttSubscriber::MqttSubscriber(const MqttBroker& broker, const std::string& folder,
                               const std::string& topic, const std::vector<std::string>& extraArgs)
    : outPath_(folder + "/subscriber.txt") {
  // -c with a fixed client ID makes the session persistent, so QoS 1 messages sent while this
  // client is away wait at the broker for the next subscriber with the same ID.
  std::vector<std::string> args{"/usr/bin/mosquitto_sub",
                                "-h",
                                "127.0.0.1",
                                "-p",
                                std::to_string(broker.Port()),
                                "-c",
                                "-i",
                                "test-subscriber",
                                "-q",
                                "1",
                                "-t",
                                topic,
                                "-v"};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  process_.Start(args, folder, outPath_, folder + "/subscriber.err");
}

std::vector<std::string> MqttSubscriber::Lines() const {
  std::vector<std::string> lines;
  std::istringstream in(ReadFile(outPath_));
  // A last line without a newline counts too, so a message still being written can show up
  // incomplete.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace support
