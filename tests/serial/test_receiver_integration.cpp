// The receiver on a real serial line: vkrsim serves a pty, the driver opens its slave as
// COM1, and what the receiver decodes and logs is compared with vkrsim's --out stream of
// the same seed.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "monitor/core/core_session.h"
#include "monitor/core/device_events.h"
#include "monitor/core/protocol_file.h"
#include "monitor/core/receiver.h"
#include "monitor/core/settings.h"
#include "monitor/core/tag_table.h"
#include "monitor/serial/async.h"
#include "platform/clock.h"
#include "platform/dos_files.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// 272 bytes are 68 words of four bytes. Word n lies at bytes 4n to 4n + 3, so the 276 bytes of a
// window hold words 0 to 68, the last one at 272 to 275.
constexpr size_t kReport = 272;
constexpr size_t kWindow = kReport + 4;  // a report and the marker that closes it

std::string VkrsimPath() {
  const char* dir = std::getenv("CM_BUILD_DIR");
  return std::string(dir ? dir : ".") + "/tools/vkrsim/vkrsim";
}

// vkrsim serving a pty; the first line of its output names the slave.
class Simulator {
 public:
  // Blocks until vkrsim has printed its first line or closed its output. If the pipe or the spawn
  // fails, ptyPath_ stays empty, which is what the test checks for.
  explicit Simulator(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<std::string> all = {VkrsimPath(), "--pty"};
    all.insert(all.end(), args.begin(), args.end());
    // These pointers lead into the strings of `all`, which must not grow or change before the
    // spawn.
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // A failed spawn leaves pid_ unspecified, so it is set to a value that both the read loop and
    // the destructor pass over.
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // While the parent holds a write end, read() never reports end of file, and a vkrsim that died
    // before its newline would hang the test.
    close(fds[1]);
    char c;
    while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') ptyPath_.push_back(c);
    close(fds[0]);
  }
  ~Simulator() {
    // kill() with 0 or -1 would signal a whole group or every process it may reach, so only a real
    // pid goes further.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status;
    // Reaps the child, so that no zombie is left behind for each case.
    waitpid(pid_, &status, 0);
  }
  const std::string& PtyPath() const { return ptyPath_; }

 private:
  pid_t pid_ = -1;
  std::string ptyPath_;
};

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The same seed written to a file: the bytes the pty run sends, from its start.
Bytes ReferenceStream(const fs::path& dir, const std::vector<std::string>& args) {
  const fs::path out = dir / "reference.bin";
  // The arguments are joined with blanks and go through a shell, so none may hold blanks or shell
  // characters. A failed run gives an empty stream, which the size check in the test catches.
  std::string cmd = VkrsimPath() + " --fast --out " + out.string();
  for (const auto& a : args) cmd += " " + a;
  if (std::system(cmd.c_str()) != 0) return {};
  return ReadFile(out);
}

// Protfile.DAT back to bytes; false when a line breaks the layout.
bool ParseProtocolText(const std::string& text, Bytes& bytes) {
  // Each byte is two capital hex digits and a blank, but every 16th is followed by CR LF instead.
  // 17 bytes thus take 15 x 3 + 4 + 3 = 52 characters. A last line may be short, and empty text is
  // valid.
  size_t pos = 0;
  while (pos < text.size()) {
    if (pos + 3 > text.size()) return false;
    const std::string pair = text.substr(pos, 2);
    if (pair.find_first_not_of("0123456789ABCDEF") != std::string::npos) return false;
    bytes.push_back(static_cast<uint8_t>(std::stoi(pair, nullptr, 16)));
    // Counted after the push: the 16th byte makes the size 16 and ends the line.
    const bool lineEnd = bytes.size() % 16 == 0;
    if (lineEnd ? text.compare(pos + 2, 2, "\r\n") != 0 : text[pos + 2] != ' ') return false;
    pos += lineEnd ? 4 : 3;
  }
  return true;
}

struct LinkCase {
  const char* what;
  std::vector<std::string> args;
  int16_t profile;    // the profile the reports end up decoded with
  bool atBoundaries;  // without noise every decoded report starts at 272 x k
};

class ReceiverOnPty : public ::testing::TestWithParam<LinkCase> {
 protected:
  void SetUp() override {
    host::UseRealClock();
    host::ResetDosFiles();
    mon::Async_Init(session.driver);
    char tmpl[] = "/tmp/rxlink_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  // Also runs after a failed assertion, when the test has not closed the protocol file itself. The
  // Simulator is a local of the test body, so vkrsim has already ended here.
  void TearDown() override {
    mon::Async_Close(session.driver);
    mon::CloseProtocolFile(session.protocol);
    unsetenv("COM1");
    fs::remove_all(dir);
  }

  mon::CoreSession session;
  fs::path dir;
};

TEST_P(ReceiverOnPty, DecodesTheReportsVkrsimSends) {
  const LinkCase& c = GetParam();
  std::vector<std::string> args = c.args;
  args.insert(args.end(), {"--reports", "200"});
  const Bytes reference = ReferenceStream(dir, args);
  // Also stops the test when the reference run failed and left nothing to compare with.
  ASSERT_GT(reference.size(), 100 * kReport);

  Simulator sim(args);
  ASSERT_FALSE(sim.PtyPath().empty());
  // Must be set before the open, which finds the device of port 1 through it.
  setenv("COM1", sim.PtyPath().c_str(), 1);
  ASSERT_TRUE(mon::Async_Open(session.driver, 1, 9600, 'e', 8, 1))
      << mon::Async_LastError(session.driver);

  mon::Settings& st = session.settings;
  st.protocolFile = true;
  const std::string protDos = host::HostToDosPath(dir.string()) + "\\" + mon::kProtocolFileName;
  ASSERT_EQ(mon::CreateProtocolFile(session.protocol, protDos), 0);
  mon::Receiver& rx = session.receiver;
  rx.appliedProfile = session.tags.activeProfile;
  rx.timeoutBase = host::MillisOfDay();
  // Set once, so the 30 s cover all six calls together.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool timedOut = false;
  rx.links.abortPending = [&] {
    timedOut = std::chrono::steady_clock::now() > deadline;
    return timedOut;
  };

  constexpr int kCalls = 6;
  for (int call = 0; call < kCalls; ++call) {
    SCOPED_TRACE(call);
    // Taken before the call, which may switch the active profile: the values are checked against
    // the table in force when it began.
    const int16_t decodedWith = session.tags.activeProfile;
    mon::ReceiveReport(session);
    ASSERT_FALSE(timedOut) << "no report within 30 s";
    ASSERT_FALSE(rx.invalid);
    rx.silenceStart = host::SecondsOfYear();

    // The window is a genuine report of the stream...
    const Bytes window(rx.buffer.begin(), rx.buffer.begin() + kWindow);
    // Finds the first match of all 276 bytes, so a report damaged by noise would not be found. At
    // offset 544 the remainder by 272 is 0, a report boundary.
    const auto at = std::search(reference.begin(), reference.end(), window.begin(), window.end());
    ASSERT_NE(at, reference.end());
    if (c.atBoundaries) {
      EXPECT_EQ((at - reference.begin()) % kReport, 0);
    }
    // ... and every slot holds that report's word through the slot's decoding.
    const mon::LinkProfile& profile = mon::Profile(session.tags, decodedWith);
    // Slot 0, the first four bytes of the window, is not compared.
    for (int slot = 1; slot <= profile.reportWords; ++slot) {
      const mon::TagRecord& rec = profile.table[slot];
      double decoded = 0;
      bool bad = false;
      ASSERT_TRUE(mon::DecodeWord(&window[slot * 4], 4, rec.encoding, decoded, bad));
      EXPECT_FALSE(bad) << rec.name;
      // With a decoded word of 250, a divisor of 10 and an offset of 5, the record must hold 30.
      EXPECT_DOUBLE_EQ(rec.value, decoded / rec.divisor + rec.offset) << rec.name;
    }
    rx.fill = 0;
  }
  EXPECT_EQ(session.tags.activeProfile, c.profile);
  EXPECT_EQ(session.tags.deviceKind, mon::DeviceKind::Vkr);
  EXPECT_EQ(st.timeoutMs, 0);
  EXPECT_TRUE(session.deviceEvents.deviceOn);

  // The protocol file holds exactly the bytes taken from the line, in order.
  const uint32_t taken = session.protocol.byteCount;
  // Closed before it is read back, so that buffered text is in the file; the count was saved
  // beforehand.
  mon::CloseProtocolFile(session.protocol);
  const Bytes text = ReadFile(dir / mon::kProtocolFileName);
  Bytes logged;
  ASSERT_TRUE(ParseProtocolText(std::string(text.begin(), text.end()), logged));
  EXPECT_EQ(logged.size(), taken);
  // At least 5 x 272 = 1360 bytes. Without this an empty log would pass the search below, since an
  // empty sequence is found anywhere.
  ASSERT_GE(logged.size(), (kCalls - 1) * kReport);
  // One unbroken match is asked for, so a byte lost, doubled or swapped in the log fails here. It
  // may start anywhere in the stream.
  EXPECT_NE(std::search(reference.begin(), reference.end(), logged.begin(), logged.end()),
            reference.end());
}

// `what` becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Profiles, ReceiverOnPty,
    ::testing::Values(
        LinkCase{"vkr", {"--profile", "vkr", "--seed", "7"}, 1, true},
        LinkCase{"morv", {"--profile", "morv", "--seed", "8"}, 2, true},
        LinkCase{"noisy", {"--profile", "vkr", "--seed", "9", "--noise", "0.3"}, 1, false}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
