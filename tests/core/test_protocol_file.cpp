#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "platform/exit_hooks.h"
#include "tests/core/test_receiver_support.h"
#include "tests/support/disk_room.h"

namespace mon::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A scratch folder with the DOS name of the protocol file in it.
class ProtocolFileTest : public ReceiverTest {
 protected:
  void SetUp() override {
    ReceiverTest::SetUp();
    host::ResetDosFiles();
    char tmpl[] = "/tmp/protfile_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    dosPath = host::HostToDosPath(dir.string()) + "\\" + kProtocolFileName;
    hostPath = dir / kProtocolFileName;
  }
  void TearDown() override {
    CloseProtocolFile(session.protocol);
    fs::remove_all(dir);
    ReceiverTest::TearDown();
  }

  fs::path dir;
  fs::path hostPath;
  std::string dosPath;
};

TEST(ProtocolByteText, SixteenPairsToALine) {
  struct Case {
    uint8_t byte;
    uint32_t count;
    const char* text;
  } cases[] = {
      {0x00, 1, "00 "},  {0xAB, 15, "AB "},    {0x0F, 16, "0F\r\n"},
      {0xFF, 17, "FF "}, {0x80, 32, "80\r\n"}, {0x7E, 4096, "7E\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProtocolByteText(c.byte, c.count), c.text) << c.count;
  }
}

TEST_F(ProtocolFileTest, LinesHoldSixteenBytesOfTheWholeRun) {
  ASSERT_EQ(CreateProtocolFile(session.protocol, dosPath), 0);
  for (int b = 0; b < 40; ++b) ProtocolWriteByte(session.protocol, static_cast<uint8_t>(b * 7));
  FlushProtocolFile(session.protocol);
  EXPECT_EQ(ReadHostFile(hostPath),
            "00 07 0E 15 1C 23 2A 31 38 3F 46 4D 54 5B 62 69\r\n"
            "70 77 7E 85 8C 93 9A A1 A8 AF B6 BD C4 CB D2 D9\r\n"
            "E0 E7 EE F5 FC 03 0A 11 ");
  EXPECT_EQ(session.protocol.byteCount, 40u);

  // Created again: empty, and the count starts over.
  ASSERT_EQ(CreateProtocolFile(session.protocol, dosPath), 0);
  ProtocolWriteByte(session.protocol, 0x41);
  CloseProtocolFile(session.protocol);
  EXPECT_EQ(ReadHostFile(hostPath), "41 ");
  ProtocolWriteByte(session.protocol, 0x42);  // closed: ignored
  EXPECT_EQ(session.protocol.byteCount, 1u);
  EXPECT_EQ(ReadHostFile(hostPath), "41 ");
}

// The end of the program puts the pending text of every open file on disk; a file whose
// session ended before (which closed it then) is not among them.
TEST_F(ProtocolFileTest, TheExitHookFlushesEveryOpenFileButNoEndedOne) {
  const std::string otherDos = host::HostToDosPath(dir.string()) + "\\OTHER.DAT";
  {
    ProtocolFile ended;
    ASSERT_EQ(CreateProtocolFile(ended, otherDos), 0);
    ProtocolWriteByte(ended, 0x11);
  }
  EXPECT_EQ(ReadHostFile(dir / "OTHER.DAT"), "11 ");
  ASSERT_EQ(CreateProtocolFile(session.protocol, dosPath), 0);
  ProtocolWriteByte(session.protocol, 0x22);
  host::RunExitHooks();
  EXPECT_EQ(ReadHostFile(hostPath), "22 ");
  EXPECT_FALSE(session.protocol.file.IsOpen());
}

// Every byte taken from the line is in the file, noise included, and it is on disk as
// soon as the report that contains it has been received.
TEST_F(ProtocolFileTest, ReceiverWritesEveryByteAndFlushesEachReport) {
  session.settings.protocolFile = true;
  ASSERT_EQ(CreateProtocolFile(session.protocol, dosPath), 0);
  std::vector<uint8_t> bytes = {0x55, 0x00, 0x80, 0x13};
  const std::vector<uint8_t> reports = Stream({WordsWithUBatt(5), WordsWithUBatt(6)});
  bytes.insert(bytes.end(), reports.begin(), reports.end());
  source.Feed(bytes);

  auto expectedText = [&](size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) {
      text += ProtocolByteText(bytes[i], static_cast<uint32_t>(i + 1));
    }
    return text;
  };
  Receive();
  EXPECT_EQ(source.pos, 4u + 276u);
  EXPECT_EQ(ReadHostFile(hostPath), expectedText(source.pos));
  Receive();
  EXPECT_EQ(source.pos, bytes.size());
  EXPECT_EQ(ReadHostFile(hostPath), expectedText(bytes.size()));
  EXPECT_EQ(session.protocol.byteCount, bytes.size());
}

// The fault a user met: on a full disk the file got a broken line, and the bytes after
// the space came back were glued to it.
TEST_F(ProtocolFileTest, AFullThenFreeDiskLeavesOnlyWholeLines) {
  ASSERT_EQ(CreateProtocolFile(session.protocol, dosPath), 0);
  testsupport::DiskRoom room;
  struct Step {
    int bytes;    // written, then flushed
    size_t room;  // what the disk takes of that flush
  } steps[] = {{20, SIZE_MAX}, {20, 7}, {10, 0}, {30, SIZE_MAX}};
  uint8_t next = 0;
  for (const Step& step : steps) {
    for (int i = 0; i < step.bytes; ++i) ProtocolWriteByte(session.protocol, next++);
    room.bytes = step.room;
    FlushProtocolFile(session.protocol);
  }
  CloseProtocolFile(session.protocol);
  EXPECT_EQ(session.protocol.rowsLost, 4);  // two flushes of two lines (or starts) each
  // Lines 1 and the two after the space came back: byte 50 starts a fresh line, its line
  // of the run ends after byte 63.
  EXPECT_EQ(ReadHostFile(hostPath),
            "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\r\n"
            "32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F\r\n"
            "40 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F\r\n");
}

TEST_F(ProtocolFileTest, NothingIsWrittenWithTheOptionOff) {
  ASSERT_EQ(CreateProtocolFile(session.protocol, dosPath), 0);
  source.Feed(Stream({WordsWithUBatt(5)}));
  Receive();
  CloseProtocolFile(session.protocol);
  EXPECT_EQ(ReadHostFile(hostPath), "");
  EXPECT_EQ(session.protocol.byteCount, 0u);
}

}  // namespace
}  // namespace mon::testing
