#pragma once
// A real Mosquitto broker for tests: a free localhost port, a config written by the test,
// persistence that outlives a SIGKILL (saved at every change), ended by its PID; and a
// persistent QoS 1 subscriber (mosquitto_sub) whose lines go to a file.
#include <sys/types.h>

#include <string>
#include <vector>

namespace support {

// A program started with its output in files; the destructor ends it by its PID.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess() { Kill(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts args[0] in folder, stdin from /dev/null, stdout and stderr into the files;
  // env entries are NAME=VALUE.
  bool Start(const std::vector<std::string>& args, const std::string& folder,
             const std::string& outPath, const std::string& errPath,
             const std::vector<std::string>& env = {});
  void Signal(int sig) const;
  // SIGKILL and reap; nothing when not running.
  void Kill();
  // The exit code; -1 when it did not end in time or ended by a signal.
  int Wait(int timeoutMs);
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

class MqttBroker {
 public:
  // extraConfig: lines added to the listener (e.g. password_file, certfile).
  MqttBroker(const std::string& folder, const std::string& extraConfig = "");
  ~MqttBroker();
  // Starts (again) on the same port and config; true once the port takes connections.
  bool Start();
  void Signal(int sig) const { process_.Signal(sig); }
  void Kill() { process_.Kill(); }
  // SIGTERM: the broker saves its sessions and ends.
  void Stop();
  int Port() const { return port_; }
  std::string Log() const;

 private:
  std::string folder_;
  int port_ = 0;
  ChildProcess process_;
};

// A free TCP port on 127.0.0.1 (bound once and let go).
int FreeLocalPort();
// True once 127.0.0.1:port takes a connection, false after timeoutMs.
bool WaitForPort(int port, int timeoutMs);

class MqttSubscriber {
 public:
  // mosquitto_sub -c -i ID -q 1 -t TOPIC -v; extraArgs such as --cafile.
  MqttSubscriber(const MqttBroker& broker, const std::string& folder, const std::string& topic,
                 const std::vector<std::string>& extraArgs = {});
  // "TOPIC PAYLOAD" lines received so far.
  std::vector<std::string> Lines() const;

 private:
  std::string outPath_;
  ChildProcess process_;
};

}  // namespace support
