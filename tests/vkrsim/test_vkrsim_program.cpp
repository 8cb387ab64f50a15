#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/vkrsim/protfile_text.h"

namespace {

namespace fs = std::filesystem;

// Building a std::string from a null pointer is undefined, so this relies on SetUp having checked
// CM_BUILD_DIR.
std::string Binary() { return std::string(std::getenv("CM_BUILD_DIR")) + "/tools/vkrsim/vkrsim"; }

class VkrsimProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("CM_BUILD_DIR"), nullptr);
    // The process id keeps test processes that run at the same time out of each other's directory.
    dir = fs::temp_directory_path() / ("vkrsim_prog_" + std::to_string(getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs vkrsim with the arguments; returns its exit code.
  int Run(const std::string& args, const std::string& stdoutFile = "/dev/null") {
    std::string cmd = Binary() + " " + args + " >" + stdoutFile + " 2>" + (dir / "err").string();
    int status = std::system(cmd.c_str());
    // A shell killed by a signal gives -1, which equals none of the expected codes.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::string P(const char* name) { return (dir / name).string(); }

  fs::path dir;
};

TEST_F(VkrsimProgram, ReportsToAFile) {
  ASSERT_EQ(Run("--out " + P("a.bin") + " --fast --reports 5 --seed 3"), 0);
  std::string bytes = Read(dir / "a.bin");
  ASSERT_EQ(bytes.size(), 4u + 5 * 272);
  for (int r = 0; r <= 5; ++r)
    EXPECT_EQ(bytes.substr(r * 272, 4), std::string("\x00\x80\x00\x80", 4));
  // A second run with the same seed gives the same bytes; stdout as the file does too.
  ASSERT_EQ(Run("--out - --fast --reports 5 --seed 3", P("b.bin")), 0);
  EXPECT_EQ(Read(dir / "b.bin"), bytes);
}

TEST_F(VkrsimProgram, ProtfileTextAndReplayOfBothForms) {
  ASSERT_EQ(Run("--out " + P("a.bin") + " --fast --reports 4 --profile morv --noise 0.5"), 0);
  ASSERT_EQ(
      Run("--out " + P("a.txt") + " --fast --reports 4 --profile morv --noise 0.5 --protfile"), 0);
  std::string binary = Read(dir / "a.bin");
  std::string text = Read(dir / "a.txt");
  std::vector<uint8_t> parsed;
  ASSERT_TRUE(vkrsim::ParseProtfileText(text, parsed));
  EXPECT_EQ(std::string(parsed.begin(), parsed.end()), binary);
  EXPECT_EQ(text.substr(0, 12), "00 80 00 80 ");
  EXPECT_EQ(text.substr(47, 2), "\r\n");  // 16 pairs and 15 blanks, then the line end
  for (const char* capture : {"a.bin", "a.txt"}) {
    SCOPED_TRACE(capture);
    ASSERT_EQ(Run("--replay " + P(capture) + " --fast --out " + P("r.bin")), 0);
    EXPECT_EQ(Read(dir / "r.bin"), binary);
  }
  EXPECT_EQ(Run("--replay " + P("missing") + " --fast --out " + P("r.bin")), 1);
}

// A pty's slave stands in for a serial device; the bytes come out at the master.
TEST_F(VkrsimProgram, WritesToASerialDevice) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  std::string path = ttyname(slave);
  ASSERT_EQ(Run("--device " + path + " --fast --reports 3"), 0);
  termios t{};
  // The test's own slave descriptor stays open, so the settings can still be read after vkrsim has
  // ended.
  ASSERT_EQ(tcgetattr(slave, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), B9600);
  EXPECT_FALSE(t.c_oflag & OPOST);  // raw: no byte is changed on the way
  std::string got;
  char buf[2048];
  pollfd p{master, POLLIN, 0};
  // Waits for 4 + 3 * 272 = 820 bytes; a stream that stops short runs into the 2000 ms limit and
  // fails the comparison below instead of hanging.
  while (got.size() < 4 + 3 * 272 && poll(&p, 1, 2000) > 0) {
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  ASSERT_EQ(Run("--out " + P("d.bin") + " --fast --reports 3"), 0);
  EXPECT_EQ(got, Read(dir / "d.bin"));
  close(master);
  close(slave);
}

// --seconds counts line time and ends with the report under way then: the file is whole
// reports, the last one with its closing marker, and the time falls in the last report.
TEST_F(VkrsimProgram, SecondsCountLineTimeAndEndOnAWholeReport) {
  const std::string marker("\x00\x80\x00\x80", 4);
  for (const char* seconds : {"3", "2.5", "10"}) {
    SCOPED_TRACE(seconds);
    ASSERT_EQ(Run("--out " + P("s.bin") + " --fast --seconds " + seconds), 0);
    const std::string bytes = Read(dir / "s.bin");
    const double due = std::stod(seconds) * 9600.0 / 11;  // bytes of that line time
    EXPECT_EQ((bytes.size() - 4) % 272, 0u) << bytes.size();
    EXPECT_GE(static_cast<double>(bytes.size()), due);
    EXPECT_LT(static_cast<double>(bytes.size()), due + 272);
    EXPECT_EQ(bytes.substr(bytes.size() - 4), marker);
  }
}

// --pty with --out: the stream goes on the pty and the file keeps what the pty took, so
// what arrived can be compared with what was sent; in fast mode nothing is lost before the
// reader comes, and both are the stream --out alone writes.
TEST_F(VkrsimProgram, PtyWithOutKeepsWhatWentOut) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const std::string copy = P("sent.bin");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    execl(Binary().c_str(), "vkrsim", "--pty", "--out", copy.c_str(), "--fast", "--reports", "40",
          "--seed", "5", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  ASSERT_EQ(line.rfind("/dev/pts/", 0), 0u) << line;
  const int fd = open(line.c_str(), O_RDONLY | O_NOCTTY);
  ASSERT_GE(fd, 0);
  termios raw{};
  ASSERT_EQ(tcgetattr(fd, &raw), 0);
  cfmakeraw(&raw);
  tcsetattr(fd, TCSANOW, &raw);
  const size_t expected = 4 + 40 * 272;
  std::string got;
  char buf[1024];
  pollfd p{fd, POLLIN, 0};
  while (got.size() < expected && poll(&p, 1, 5000) > 0) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ASSERT_EQ(Run("--out " + P("file.bin") + " --fast --reports 40 --seed 5"), 0);
  const std::string sent = Read(copy);
  EXPECT_EQ(sent.size(), expected);
  EXPECT_EQ(sent, Read(dir / "file.bin"));
  EXPECT_EQ(got, sent);
}

TEST_F(VkrsimProgram, CommandLineMistakes) {
  struct Case {
    const char* args;
    int code;
  } cases[] = {{"--help", 0},
               {"", 2},
               {"--pty --out -", 2},
               {"--pty --device x", 2},
               {"--out x --out y", 2},
               {"--pty --out x --out y", 2},
               {"--out x --profile kdx", 2},
               {"--out x --noise 2", 2},
               {"--out x --gap 5", 2},
               {"--out x --reports", 2},
               {"--frob", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(Run(c.args), c.code);
  }
}

// The pty path comes first on stdout; a reader gets the stream; vkrsim keeps going when
// the reader leaves; SIGTERM and SIGINT end it with 0.
TEST_F(VkrsimProgram, PtyStreamAndCleanEnd) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      dup2(out[1], 1);
      close(out[0]);
      execl(Binary().c_str(), "vkrsim", "--pty", "--fast", static_cast<char*>(nullptr));
      _exit(127);
    }
    // With the parent's write end closed, the read loop below sees end of file if vkrsim dies
    // before printing a line.
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ASSERT_EQ(line.rfind("/dev/pts/", 0), 0u) << line;
    int fd = open(line.c_str(), O_RDONLY | O_NOCTTY);
    ASSERT_GE(fd, 0);
    std::string got;
    while (got.size() < 1000) {
      pollfd p{fd, POLLIN, 0};
      ASSERT_GT(poll(&p, 1, 5000), 0);
      char buf[512];
      ssize_t n = read(fd, buf, sizeof buf);
      ASSERT_GT(n, 0);
      got.append(buf, static_cast<size_t>(n));
    }
    EXPECT_NE(got.find(std::string("\x00\x80\x00\x80", 4)), std::string::npos);
    close(fd);
    // If vkrsim had ended, the closed pipe would make poll return 1 at once; 0 after 300 ms means
    // it still runs and has printed nothing more.
    pollfd p{out[0], POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 300), 0) << "vkrsim ended when the reader left";
    kill(pid, sig);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A process killed by the signal's default action would fail here; vkrsim has to exit by
    // itself.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    close(out[0]);
  }
}

}  // namespace
