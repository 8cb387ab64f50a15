// The broker spool: records survive a restart in order, a torn or spoilt tail is cut back
// and never read as a report, the checkpoint resumes after the last acknowledged seq, the
// next seq never goes back, and a full spool drops its oldest records and counts them.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "monitor/feed/spool.h"
#include "tests/e2e/monitor_e2e_support.h"

namespace {

namespace fs = std::filesystem;
using mon::Spool;
using mon::SpoolOptions;
using mon::SpoolRecord;

class SpoolTest : public testing::Test {
 protected:
  SpoolOptions Options(int64_t maxBytes = 64LL << 20, int64_t segmentBytes = 0) const {
    return {.dir = work_.File("spool"), .maxBytes = maxBytes, .segmentBytes = segmentBytes};
  }
  void Open(Spool& spool, const SpoolOptions& options) {
    std::string error;
    ASSERT_TRUE(spool.Open(options, error)) << error;
  }
  static void Append(Spool& spool, int count) {
    for (int i = 0; i < count; ++i) {
      std::string error;
      const std::string payload = "report " + std::to_string(spool.NextSeq());
      ASSERT_TRUE(spool.Append(payload, error)) << error;
    }
  }
  // The seqs ReadNext hands out until it has none; each payload must name its seq.
  static std::vector<uint64_t> ReadAll(Spool& spool) {
    std::vector<uint64_t> seqs;
    SpoolRecord record;
    while (spool.ReadNext(record)) {
      EXPECT_EQ(record.payload, "report " + std::to_string(record.seq));
      seqs.push_back(record.seq);
    }
    return seqs;
  }
  std::vector<std::string> Segments() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(work_.File("spool")))
      if (e.path().extension() == ".seg") names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::vector<uint64_t> Range(uint64_t first, uint64_t last) {
    std::vector<uint64_t> seqs;
    for (uint64_t s = first; s <= last; ++s) seqs.push_back(s);
    return seqs;
  }
  e2e::TempFolder work_;
};

TEST_F(SpoolTest, RecordsComeBackInOrderAndAgainAfterRewindAndRestart) {
  Spool spool;
  ASSERT_NO_FATAL_FAILURE(Open(spool, Options()));
  ASSERT_NO_FATAL_FAILURE(Append(spool, 5));
  EXPECT_EQ(ReadAll(spool), Range(1, 5));
  EXPECT_TRUE(ReadAll(spool).empty());
  spool.Rewind();
  EXPECT_EQ(ReadAll(spool), Range(1, 5));
  spool.Close();

  Spool again;
  ASSERT_NO_FATAL_FAILURE(Open(again, Options()));
  EXPECT_EQ(again.NextSeq(), 6u);
  EXPECT_EQ(again.Depth(), 5u);
  EXPECT_EQ(ReadAll(again), Range(1, 5));
}

TEST_F(SpoolTest, RestartResumesAfterTheCheckpointAndNeverReusesASeq) {
  {
    Spool spool;
    ASSERT_NO_FATAL_FAILURE(Open(spool, Options(1 << 20, 64)));
    ASSERT_NO_FATAL_FAILURE(Append(spool, 6));
    // Out of order: 3 waits for 2, which comes last.
    for (uint64_t seq : {1, 3, 4, 2}) spool.Acknowledge(seq);
    EXPECT_EQ(spool.Acked(), 4u);
    EXPECT_EQ(spool.Depth(), 2u);
  }
  Spool spool;
  ASSERT_NO_FATAL_FAILURE(Open(spool, Options(1 << 20, 64)));
  EXPECT_EQ(ReadAll(spool), Range(5, 6));
  spool.Acknowledge(5);
  spool.Acknowledge(6);
  EXPECT_EQ(spool.Depth(), 0u);
  // Acknowledged segments go, but the newest stays and keeps the count.
  EXPECT_EQ(Segments().size(), 1u);
  spool.Close();

  Spool again;
  ASSERT_NO_FATAL_FAILURE(Open(again, Options(1 << 20, 64)));
  EXPECT_EQ(again.NextSeq(), 7u);
  EXPECT_TRUE(ReadAll(again).empty());
}

TEST_F(SpoolTest, ACheckpointAloneKeepsTheCountWhenEverySegmentIsGone) {
  {
    Spool spool;
    ASSERT_NO_FATAL_FAILURE(Open(spool, Options()));
    ASSERT_NO_FATAL_FAILURE(Append(spool, 3));
    for (uint64_t seq : {1, 2, 3}) spool.Acknowledge(seq);
  }
  for (const std::string& segment : Segments()) fs::remove(segment);
  Spool spool;
  ASSERT_NO_FATAL_FAILURE(Open(spool, Options()));
  EXPECT_EQ(spool.NextSeq(), 4u);
}

// A crash in the middle of a write, or a spoilt byte, leaves a record that is not whole:
// everything from it on is cut, and the next record follows the last whole one.
TEST_F(SpoolTest, ATornOrSpoiltTailIsCutBackAndNeverReadAsAReport) {
  struct Case {
    const char* name;
    void (*spoil)(const std::string& path);
  };
  const Case cases[] = {
      {"last record short of 3 bytes",
       [](const std::string& p) { fs::resize_file(p, fs::file_size(p) - 3); }},
      {"half a header after the last record",
       [](const std::string& p) {
         std::ofstream(p, std::ios::app | std::ios::binary) << "\x0a\x00\x00";
       }},
      {"a payload byte of the last record changed",
       [](const std::string& p) {
         std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(-2, std::ios::end);
         f.put('X');
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(work_.File("spool"));
    {
      Spool spool;
      ASSERT_NO_FATAL_FAILURE(Open(spool, Options()));
      ASSERT_NO_FATAL_FAILURE(Append(spool, 3));
    }
    c.spoil(Segments().back());
    Spool spool;
    ASSERT_NO_FATAL_FAILURE(Open(spool, Options()));
    const uint64_t whole = c.spoil == cases[1].spoil ? 3 : 2;
    EXPECT_EQ(spool.NextSeq(), whole + 1);
    ASSERT_NO_FATAL_FAILURE(Append(spool, 1));
    EXPECT_EQ(ReadAll(spool), Range(1, whole + 1));
  }
}

TEST_F(SpoolTest, PastItsLimitTheOldestRecordsAreDroppedWholeAndCounted) {
  Spool spool;
  // Records of 16 + 9 or 10 bytes, four segments' worth of room.
  ASSERT_NO_FATAL_FAILURE(Open(spool, Options(400, 100)));
  ASSERT_NO_FATAL_FAILURE(Append(spool, 40));
  EXPECT_LE(spool.Bytes(), 400);
  EXPECT_GT(spool.Dropped(), 0u);
  const std::vector<uint64_t> kept = ReadAll(spool);
  ASSERT_FALSE(kept.empty());
  // What is left is whole and without a hole, up to the newest; the dropped count is the rest.
  EXPECT_EQ(kept, Range(kept.front(), 40));
  EXPECT_EQ(spool.Dropped(), kept.front() - 1);
  EXPECT_EQ(spool.Depth(), kept.size());
  spool.Close();

  Spool again;
  ASSERT_NO_FATAL_FAILURE(Open(again, Options(400, 100)));
  EXPECT_EQ(ReadAll(again), kept);
}

TEST_F(SpoolTest, ASecondMonitorOnTheSameFolderIsRefused) {
  Spool first;
  ASSERT_NO_FATAL_FAILURE(Open(first, Options()));
  Spool second;
  std::string error;
  EXPECT_FALSE(second.Open(Options(), error));
  EXPECT_NE(error.find("in use by another monitor"), std::string::npos) << error;
  first.Close();
  EXPECT_TRUE(second.Open(Options(), error)) << error;
}

TEST_F(SpoolTest, AFolderThatCannotBeWrittenIsRefusedWithItsName) {
  e2e::WriteWholeFile(work_.File("spool"), "a file, not a folder");
  Spool spool;
  std::string error;
  EXPECT_FALSE(spool.Open(Options(), error));
  EXPECT_NE(error.find(work_.File("spool")), std::string::npos) << error;
  // The reason is the thing in its place, not an errno that nothing set.
  EXPECT_NE(error.find("is no folder"), std::string::npos) << error;
  EXPECT_EQ(error.find("Success"), std::string::npos) << error;
}

}  // namespace
