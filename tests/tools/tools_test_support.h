#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

// Runs the offline tools (and the simulator that makes their input) as programs, in a temp
// folder of the test's own.
namespace tools_test {

namespace fs = std::filesystem;

inline std::string ProgramPath(const std::string& relative) {
  const char* dir = std::getenv("CM_BUILD_DIR");
  return std::string(dir == nullptr ? "." : dir) + "/" + relative;
}
inline std::string Vkrsim() { return ProgramPath("tools/vkrsim/vkrsim"); }
inline std::string Protdecode() { return ProgramPath("tools/protdecode/protdecode"); }
inline std::string Logplot() { return ProgramPath("tools/logplot/logplot"); }

inline std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteAll(const fs::path& p, const std::string& content) {
  std::ofstream out(p, std::ios::binary);
  out << content;
}

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("CM_BUILD_DIR"), nullptr);
    char tmpl[] = "/tmp/TOOLXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string P(const std::string& name) const { return (dir / name).string(); }

  // Runs a program with the arguments (shell words); its stdout goes to stdoutFile, its
  // stderr is kept in `err`. Returns the exit code.
  int Run(const std::string& program, const std::string& args,
          const std::string& stdoutFile = "/dev/null") {
    const std::string errFile = P("stderr.txt");
    const std::string cmd = program + " " + args + " >" + stdoutFile + " 2>" + errFile;
    const int status = std::system(cmd.c_str());
    err = ReadAll(errFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir;
  std::string err;
};

}  // namespace tools_test
