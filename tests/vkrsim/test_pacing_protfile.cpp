/*
 * Checks how the simulator times its output to a serial line, and how captures are written as hex
 * text and read back. The pacing tests pass the time in as an argument, so they run without
 * waiting. The replay test writes the same bytes to disk in both forms and expects LoadCapture to
 * return them with a flag for the form found.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tools/vkrsim/pacing.h"
#include "tools/vkrsim/protfile_text.h"
#include "tools/vkrsim/replay.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(Pacing, LineArithmetic) {
  const double rate = vkrsim::ByteRate();
  // This is 9600 bits a second at 11 bits per byte.
  EXPECT_NEAR(rate, 872.727, 0.001);
  struct Case {
    double seconds;
    uint64_t bytes;
  } cases[] = {{0, 0}, {-1, 0}, {1, 872}, {11.0 / 9600, 1}, {10, 8727}, {3600, 3141818}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    // Part bytes don't count: 10 s give 8727.27, so 8727 are due. A negative time gives 0, and
    // exactly one byte's time, 11 / 9600 s, must already give 1.
    EXPECT_EQ(vkrsim::BytesDue(c.seconds, rate), c.bytes);
  }
  EXPECT_NEAR(vkrsim::LineSeconds(272, rate), 0.31167, 1e-5);
  // The ring of 4095 bytes holds about four and a half seconds.
  EXPECT_NEAR(vkrsim::LineSeconds(4095, rate), 4.69, 0.01);
}

TEST(Pacing, WaitsUntilTheLineHasCarriedWhatWentBefore) {
  vkrsim::Pacer p;
  // At 1000 bytes a second a byte takes 1 ms, so byte counts read as milliseconds below.
  vkrsim::StartPacer(p, 1000, false);
  const auto t0 = p.start;
  EXPECT_EQ(vkrsim::MillisUntilDue(p, t0), 0);
  vkrsim::PaceBytes(p, 500);
  EXPECT_EQ(vkrsim::MillisUntilDue(p, t0), 500);
  EXPECT_EQ(vkrsim::MillisUntilDue(p, t0 + 200ms), 300);
  vkrsim::PaceSilence(p, 2.0);
  // Silence adds to the line time already due: 500 + 2000 - 200 = 2300 ms.
  EXPECT_EQ(vkrsim::MillisUntilDue(p, t0 + 200ms), 2300);
  EXPECT_EQ(vkrsim::MillisUntilDue(p, t0 + 3s), 0);
  vkrsim::Pacer fast;
  vkrsim::StartPacer(fast, 1000, true);
  vkrsim::PaceBytes(fast, 5000);
  EXPECT_EQ(vkrsim::MillisUntilDue(fast, fast.start), 0);
  EXPECT_DOUBLE_EQ(fast.dueSeconds, 5.0);  // the line time is kept for --seconds
}

TEST(ProtfileText, HexPairsSixteenToALine) {
  vkrsim::ProtfileWriter w;
  std::vector<uint8_t> bytes;
  // From i = 15 on the sum passes 255 and the cast keeps the low byte: 15 * 17 + 10 = 265 becomes
  // 09.
  for (int i = 0; i < 18; ++i) bytes.push_back(static_cast<uint8_t>(i * 17 + 10));
  std::string out;
  // The 16th byte is the sixth of the second call, so the line end falls in the right place only
  // if the writer's count spans both calls.
  vkrsim::AppendProtfileText(w, bytes.data(), 10, out);
  vkrsim::AppendProtfileText(w, bytes.data() + 10, 8, out);  // the count runs on
  EXPECT_EQ(out,
            "0A 1B 2C 3D 4E 5F 70 81 92 A3 B4 C5 D6 E7 F8 09\r\n"
            "1A 2B ");
  EXPECT_EQ(w.count, 18u);
  std::vector<uint8_t> back;
  ASSERT_TRUE(vkrsim::ParseProtfileText(out, back));
  EXPECT_EQ(back, bytes);
}

TEST(ProtfileText, OnlyTheTextFormParses) {
  // clang-format off
  struct Case {
    std::string text;
    bool parses;
  } cases[] = {
      {"00 80 00 80\r\n", true}, {"ab CD\n0f", true},   {"", false},        {"0", false},
      {"00 8", false},           {"0G", false},         {"008000", false},  {std::string("\x00\x80", 2), false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Filled beforehand to show that a refused text leaves the vector as it was.
    std::vector<uint8_t> out{1, 2};
    EXPECT_EQ(vkrsim::ParseProtfileText(c.text, out), c.parses);
    if (!c.parses) {
      EXPECT_EQ(out, (std::vector<uint8_t>{1, 2}));
    }
  }
}

TEST(Replay, LoadsBinaryAndTextCaptures) {
  fs::path dir = fs::temp_directory_path() / ("vkrsim_replay_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::vector<uint8_t> bytes{0x00, 0x80, 0x00, 0x80, 0x41, 0x20, 0x0D, 0x0A, 0xFF};
  std::string text;
  vkrsim::ProtfileWriter w;
  vkrsim::AppendProtfileText(w, bytes.data(), bytes.size(), text);
  // The temporary stream closes at the end of the statement, so the file is complete before
  // LoadCapture opens it.
  std::ofstream(dir / "cap.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  std::ofstream(dir / "Protfile.DAT", std::ios::binary) << text;
  struct Case {
    const char* name;
    bool text;
  } cases[] = {{"cap.bin", false}, {"Protfile.DAT", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vkrsim::Capture capture;
    std::string error;
    ASSERT_TRUE(vkrsim::LoadCapture((dir / c.name).string(), capture, error)) << error;
    EXPECT_EQ(capture.bytes, bytes);
    EXPECT_EQ(capture.wasText, c.text);
  }
  vkrsim::Capture capture;
  std::string error;
  EXPECT_FALSE(vkrsim::LoadCapture((dir / "missing").string(), capture, error));
  EXPECT_NE(error.find("missing"), std::string::npos);
  fs::remove_all(dir);
}

}  // namespace
