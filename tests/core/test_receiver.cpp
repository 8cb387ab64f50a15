#include <string>
#include <vector>

#include "tests/core/test_receiver_support.h"

namespace mon::testing {
namespace {

std::string ScreenRow(int row) {
  std::string text;
  for (int col = 1; col <= host::kScreenCols; ++col) {
    text.push_back(static_cast<char>(host::ActiveScreen().Get(col, row).ch));
  }
  return text;
}

using ReceiverReports = ReceiverTest;

TEST_F(ReceiverReports, BackToBackReportsTake276Then272Bytes) {
  source.Feed(Stream({WordsWithUBatt(18980), WordsWithUBatt(20000)}));

  Receive();
  EXPECT_EQ(source.pos, 276u);
  EXPECT_DOUBLE_EQ(Value(1, kUBattSlot), UBattOf(18980));
  EXPECT_DOUBLE_EQ(Value(1, 1), 1.0);  // ABSCH_Nr: raw 0 plus offset 1
  EXPECT_FALSE(session.receiver.invalid);
  EXPECT_EQ(session.settings.timeoutMs, 0);
  EXPECT_TRUE(session.deviceEvents.deviceOn);
  EXPECT_EQ(onEvents, 1);

  Receive();
  EXPECT_EQ(source.pos, 276u + 272u);
  EXPECT_DOUBLE_EQ(Value(1, kUBattSlot), UBattOf(20000));
  EXPECT_EQ(onEvents, 1);  // already on
  EXPECT_EQ(session.tags.deviceKind, DeviceKind::Vkr);
  EXPECT_FALSE(session.receiver.driving);
  EXPECT_FALSE(session.receiver.drivingWithSpeed);
  EXPECT_TRUE(source.calls.empty());
}

TEST_F(ReceiverReports, NoiseBeforeTheFirstMarkerIsPassedOver) {
  std::vector<uint8_t> bytes = {0x12, 0x80, 0x00, 0x80, 0x00, 0x33, 0x80};
  const std::vector<uint8_t> reports = Stream({WordsWithUBatt(777)});
  bytes.insert(bytes.end(), reports.begin(), reports.end());
  source.Feed(bytes);

  Receive();
  EXPECT_EQ(source.pos, bytes.size());
  EXPECT_DOUBLE_EQ(Value(1, kUBattSlot), UBattOf(777));
  EXPECT_EQ(session.receiver.failures, 0);
}

// The closing marker of the first report is also the opening marker of the second: that
// report is lost, the third one is found and decoded with the same profile.
TEST_F(ReceiverReports, DamagedClosingMarkerLosesOnlyTheReportItOpens) {
  for (int damaged = 0; damaged < 4; ++damaged) {
    SCOPED_TRACE(damaged);
    Start(NoonOfMay3());
    std::vector<uint8_t> bytes =
        Stream({WordsWithUBatt(100), WordsWithUBatt(200), WordsWithUBatt(300)});
    bytes[kReportBytes + damaged] ^= 0x5A;
    source.Feed(bytes);

    Receive();
    EXPECT_EQ(source.pos, bytes.size());
    EXPECT_DOUBLE_EQ(Value(1, kUBattSlot), UBattOf(300));
    EXPECT_EQ(session.tags.activeProfile, 1);
    EXPECT_EQ(session.receiver.failures, 0);
    EXPECT_EQ(session.receiver.resyncs, 1);
    EXPECT_DOUBLE_EQ(Value(2, kUBattSlot), 0.0);  // the other table was never used
  }
}

struct WordCase {
  const char* what;
  int slot;
  uint32_t raw;
  bool breaksRule;
  double stored;  // value of the slot after the report
};

// A word that breaks its encoding makes the report invalid; it and the slots before it
// keep the new values, the slots after it their old ones.
TEST_F(ReceiverReports, WordBreakingItsEncodingEndsTheDecoding) {
  const WordCase cases[] = {
      {"T_END upper half used", 10, 0x00010000u, true, 0.0},
      {"T1BATT sign-extended", kT1BattSlot, 0xFFFF8000u, true, -32768 / 327.68},
      {"T1BATT upper byte", kT1BattSlot, 0x01000005u, true, 5 / 327.68},
      {"T1BATT negative 16 bits", kT1BattSlot, 0x00008000u, false, -100.0},
      {"T_END 16 bits", 10, 0x0000FFFFu, false, 65535 / 327.68},
  };
  for (const WordCase& c : cases) {
    SCOPED_TRACE(c.what);
    Start(NoonOfMay3());
    Words before{};
    before[kUBattSlot] = 1000;
    before[30] = 4000;
    Words after{};
    after[kUBattSlot] = 2000;
    after[30] = 5000;
    after[c.slot] = c.raw;
    source.Feed(Stream({before, after}));

    Receive();  // the baseline
    Receive();  // the report under test; runs dry when it is invalid
    EXPECT_EQ(session.receiver.invalid, c.breaksRule);
    EXPECT_EQ(session.receiver.failures, c.breaksRule ? 1 : 0);
    EXPECT_DOUBLE_EQ(Value(1, c.slot), c.stored);
    EXPECT_DOUBLE_EQ(Value(1, kUBattSlot), UBattOf(2000));
    EXPECT_DOUBLE_EQ(Value(1, 30), (c.breaksRule ? 4000 : 5000) / 131.072);
  }
}

// Every two invalid reports in a row the other profile is tried.
TEST_F(ReceiverReports, TwoInvalidReportsSwitchTheProfile) {
  std::vector<Words> bad(6);
  for (size_t i = 0; i < bad.size(); ++i) {
    bad[i][kUBattSlot] = static_cast<uint32_t>(100 * (i + 1));
    bad[i][kT1BattSlot] = 0x00010000u;
  }
  const std::vector<uint8_t> all = Stream(bad);
  const int16_t expected[] = {2, 1, 2};
  size_t from = 0;
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    const size_t to = 4 + 2 * 272 * static_cast<size_t>(step + 1);
    source.Feed(std::vector<uint8_t>(all.begin() + static_cast<long>(from),
                                     all.begin() + static_cast<long>(to)));
    from = to;
    Receive();
    EXPECT_EQ(source.pos, to);
    EXPECT_EQ(session.tags.activeProfile, expected[step]);
    EXPECT_EQ(session.receiver.failures, 0);
    // Both reports of the step went into the table of the profile active before it.
    const int decodedWith = step == 1 ? 2 : 1;
    EXPECT_DOUBLE_EQ(Value(decodedWith, kUBattSlot), UBattOf(200 * (step + 1)));
  }
  EXPECT_TRUE(source.calls.empty());  // both profiles share the line settings
  EXPECT_FALSE(session.deviceEvents.deviceOn);
}

TEST_F(ReceiverReports, ResyncIsShownInDebugMode) {
  session.settings.debugMode = true;
  Words bad{};
  bad[kT1BattSlot] = 0x00010000u;
  source.Feed(Stream({bad, Words{}}));

  Receive();
  EXPECT_EQ(session.receiver.resyncs, 1);
  EXPECT_EQ(ScreenRow(25).substr(67, 9), " 1rs@9600");
}

struct SkipCase {
  int waiting;
  bool timeMode;
  int skips;
};

// Reports are numbered by their U_BATT word; the one decoded tells how many were skipped.
TEST_F(ReceiverReports, BacklogSkipsWholeReports) {
  const SkipCase cases[] = {
      {1200, false, 3}, {3000, false, 5}, {551, false, 1}, {824, false, 1},
      {550, false, 0},  {300, false, 0},  {3000, true, 0},
  };
  std::vector<Words> numbered;
  for (uint32_t i = 1; i <= 12; ++i) numbered.push_back(WordsWithUBatt(i));
  const std::vector<uint8_t> all = Stream(numbered);
  for (const SkipCase& c : cases) {
    SCOPED_TRACE(c.waiting);
    EXPECT_EQ(SkipCount(c.waiting, c.timeMode), c.skips);
    Start(NoonOfMay3());
    session.settings.timeMode = c.timeMode;
    source.countCap = c.waiting;
    source.Feed(std::vector<uint8_t>(all.begin(), all.begin() + c.waiting));

    Receive();
    EXPECT_DOUBLE_EQ(Value(1, kUBattSlot), UBattOf(static_cast<uint32_t>(c.skips + 1)));
    EXPECT_EQ(source.pos, 276u + 272u * static_cast<size_t>(c.skips));
    EXPECT_EQ(session.receiver.failures, 0);
  }
}

struct KeyCase {
  int16_t profile;
  uint32_t penerRaw;
  int16_t after;
};

// PENER is the profile key: a charger that sends 0 there is shown with profile 1 (VKR),
// one that sends a value with profile 2 (MORV), from the report that chose it on.
TEST_F(ReceiverReports, PenerChoosesTheProfileOfTheNextReport) {
  const KeyCase cases[] = {{1, 0, 1}, {1, 288, 2}, {2, 0, 1}, {2, 3600, 2}};
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.profile << " " << c.penerRaw);
    Start(NoonOfMay3());
    session.tags.activeProfile = c.profile;
    session.receiver.appliedProfile = c.profile;
    Words first{};
    first[kPenerSlot] = c.penerRaw;
    Words second = first;
    second[kGenerSlot] = 7200;
    source.Feed(Stream({first, second}));

    Receive();
    EXPECT_EQ(session.tags.activeProfile, c.after);
    // The chosen table holds this report already, so nothing shows its empty values.
    EXPECT_DOUBLE_EQ(Value(c.after, kPenerSlot), c.penerRaw / (c.after == 1 ? 28.8 : 3600.0));
    EXPECT_EQ(session.receiver.decodedProfile, c.after);
    Receive();
    const double gener = c.after == 1 ? 7200 / 28.8 : 7200 / 3600.0;
    EXPECT_DOUBLE_EQ(Value(c.after, kGenerSlot), gener);
  }
}

// A profile with other line settings reprograms the port and throws away what came in
// under the old ones.
TEST_F(ReceiverReports, NewLineSettingsDropTheWaitingBytes) {
  LinkProfile fast = Profile(session.tags, 1);
  fast.baud = 19200;
  fast.parity = 'n';
  const int index = RegisterProfile(session.tags, fast);
  session.tags.activeProfile = static_cast<int16_t>(index);
  source.countCap = 4096;
  source.Feed(Stream({WordsWithUBatt(111)}));
  bool fed = false;
  source.onEmpty = [&](MemoryByteSource& s) {
    if (fed) {
      abort = true;
      return;
    }
    fed = true;
    s.Feed(Stream({WordsWithUBatt(222)}));
  };

  Receive();
  ASSERT_EQ(source.calls.size(), 1u);
  EXPECT_EQ(source.calls[0],
            (MemoryByteSource::Call{MemoryByteSource::CallKind::SetLine, 0, 19200, 'n', 8, 1}));
  EXPECT_EQ(session.receiver.appliedProfile, index);
  EXPECT_DOUBLE_EQ(Value(index, kUBattSlot), UBattOf(222));
}

TEST_F(ReceiverReports, AbortKeyEndsTheWaitWithoutAReport) {
  source.onEmpty = [&](MemoryByteSource&) { abort = true; };
  source.Feed(std::vector<uint8_t>{0x00, 0x80});

  Receive();
  EXPECT_TRUE(session.receiver.invalid);
  EXPECT_EQ(onEvents, 0);
  EXPECT_EQ(session.tags.activeProfile, 1);
  EXPECT_EQ(session.settings.timeoutMs, 10000);
}

// A key that cuts a report short leaves the table as the last complete report left it;
// the cut report counts as no failure of the line.
TEST_F(ReceiverReports, AbortInsideAReportDecodesNothing) {
  const std::vector<uint8_t> all =
      Stream({WordsWithUBatt(1111), WordsWithUBatt(2222), WordsWithUBatt(3333)});
  source.Feed(std::vector<uint8_t>(all.begin(), all.begin() + 276 + 100));

  Receive();
  Receive();
  EXPECT_EQ(source.pos, 376u);
  EXPECT_TRUE(session.receiver.invalid);
  EXPECT_EQ(session.receiver.failures, 0);
  EXPECT_DOUBLE_EQ(Value(1, kUBattSlot), UBattOf(1111));

  source.Feed(std::vector<uint8_t>(all.begin() + 376, all.end()));
  Receive();  // the rest of the cut report is hunted over, the next one decoded
  EXPECT_EQ(source.pos, all.size());
  EXPECT_DOUBLE_EQ(Value(1, kUBattSlot), UBattOf(3333));
  EXPECT_EQ(session.receiver.failures, 0);
}

}  // namespace
}  // namespace mon::testing

namespace mon::testing {
namespace {

// The main loop counts the backlog where the receiver reads.
TEST(ReceiverSource, IsTheLinkedSourceOrElseTheSerialDriver) {
  CoreSession session;
  EXPECT_EQ(&ReceiverSource(session), &session.serialSource);
  MemoryByteSource memory;
  session.receiver.links.source = &memory;
  EXPECT_EQ(&ReceiverSource(session), &memory);
}

}  // namespace
}  // namespace mon::testing
