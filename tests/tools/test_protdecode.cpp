#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "monitor/core/core_session.h"
#include "monitor/core/tag_table.h"
#include "tests/tools/protdecode_test_support.h"
#include "tests/tools/tools_test_support.h"
#include "toolkit/string_helpers.h"
#include "tools/protdecode/offline_receiver.h"
#include "tools/protdecode/report_output.h"

namespace tools_test {
namespace {

constexpr int kUBattSlot = 7;

struct ProfileCase {
  const char* profile;  // vkrsim's --profile
  const char* name;     // as the decoder names it
  uint64_t seed;
};

class ProtdecodeProfiles : public ToolTest, public ::testing::WithParamInterface<ProfileCase> {};

// Every report of a clean capture, in both profiles, decodes to what vkrsim encoded, slot by
// slot, and so to within half a step of the value it meant.
TEST_P(ProtdecodeProfiles, CaptureDecodesToTheValuesVkrsimMeant) {
  const ProfileCase& c = GetParam();
  constexpr int kReports = 40;
  const std::string args = std::string("--fast --reports 40 --profile ") + c.profile + " --seed " +
                           std::to_string(c.seed);
  ASSERT_EQ(Run(Vkrsim(), "--out " + P("a.bin") + " " + args), 0);
  ASSERT_EQ(Run(Protdecode(), "--json " + P("a.bin") + " -o " + P("a.json")), 0) << err;
  EXPECT_EQ(err, "protdecode: 40 reports decoded (" + std::string(c.name) +
                     " 40), 0 invalid, 0 bytes skipped in resynchronisation\n");

  const mon::LinkProfile profile = ProfileNamed(c.profile);
  const std::vector<SentReport> sent = SentReports(c.profile, c.seed, 0, kReports);
  const std::vector<JsonReportLine> lines = ReadJsonReports(ReadAll(dir / "a.json"));
  ASSERT_EQ(lines.size(), static_cast<size_t>(kReports));
  for (size_t k = 0; k < lines.size(); ++k) {
    SCOPED_TRACE(k);
    const JsonReportLine& line = lines[k];
    EXPECT_EQ(line.report, static_cast<long>(k + 1));
    EXPECT_EQ(line.offset, static_cast<long>(272 * k));
    EXPECT_EQ(line.profile, c.name);
    const std::vector<double> expected = ShownValues(profile, sent[k].bytes);
    ASSERT_EQ(line.values.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(line.values[i].first, profile.table[i + 1].name);
      EXPECT_EQ(line.values[i].second, expected[i]) << line.values[i].first;
    }
    const mon::TagRecord& uBatt = profile.table[kUBattSlot];
    EXPECT_NEAR(line.values[kUBattSlot - 1].second, sent[k].report.meant[kUBattSlot],
                0.5 / uBatt.divisor + 0.005 + 1e-9);  // and half a step of "####.##"
  }
}

INSTANTIATE_TEST_SUITE_P(Profiles, ProtdecodeProfiles,
                         ::testing::Values(ProfileCase{"vkr", "VKR", 11},
                                           ProfileCase{"morv", "MORV", 12}),
                         [](const auto& info) { return std::string(info.param.profile); });

// The same stream as a protocol file (CR LF, or LF alone) gives the same CSV; each row is
// the report's number and the values through their pictures, as the data log writes them.
TEST_F(ToolTest, ProtocolFileGivesTheSameCsvAsTheCapture) {
  const std::string args = "--fast --reports 25 --profile vkr --seed 5";
  ASSERT_EQ(Run(Vkrsim(), "--out " + P("a.bin") + " " + args), 0);
  ASSERT_EQ(Run(Vkrsim(), "--out " + P("a.txt") + " --protfile " + args), 0);
  std::string lfOnly = ReadAll(dir / "a.txt");
  lfOnly.erase(std::remove(lfOnly.begin(), lfOnly.end(), '\r'), lfOnly.end());
  WriteAll(dir / "lf.txt", lfOnly);

  ASSERT_EQ(Run(Protdecode(), P("a.bin"), P("bin.csv")), 0) << err;
  const std::string csv = ReadAll(dir / "bin.csv");
  for (const char* input : {"a.txt", "lf.txt"}) {
    SCOPED_TRACE(input);
    ASSERT_EQ(Run(Protdecode(), P(input), P("text.csv")), 0) << err;
    EXPECT_EQ(ReadAll(dir / "text.csv"), csv);
  }

  const mon::LinkProfile profile = mon::VkrProfile();
  const std::vector<SentReport> sent = SentReports("vkr", 5, 0, 25);
  std::string expected = "NR";
  for (int s = 1; s <= profile.tagCount; ++s) expected += ";" + profile.table[s].name;
  expected += "\r\n";
  for (size_t k = 0; k < sent.size(); ++k) {
    expected += std::to_string(k + 1);
    const std::vector<double> values = DecodedValues(profile, sent[k].bytes);
    for (size_t i = 0; i < values.size(); ++i) {
      expected += ";" + tk::StripBlanks(tk::FormatPicture(values[i], profile.table[i + 1].picture));
    }
    expected += "\r\n";
  }
  EXPECT_EQ(csv, expected);
}

// With one report in ten damaged, the reports that come through are exactly the sent ones at
// their places in the capture; a damaged report costs itself and at most the one after it
// (whose opening marker it may have spoilt). A flipped data byte can pass as a valid report.
TEST_F(ToolTest, NoiseLosesOnlyTheDamagedReports) {
  constexpr int kReports = 400;
  ASSERT_EQ(Run(Vkrsim(), "--out " + P("n.bin") + " --fast --reports 400 --seed 4 --noise 0.1"), 0);
  ASSERT_EQ(Run(Protdecode(), "--json " + P("n.bin") + " -o " + P("n.json")), 0) << err;
  const std::vector<SentReport> sent = SentReports("vkr", 4, 0.1, kReports);
  const std::vector<JsonReportLine> lines = ReadJsonReports(ReadAll(dir / "n.json"));
  const mon::LinkProfile vkr = mon::VkrProfile();
  const mon::LinkProfile morv = mon::MorvProfile();

  std::vector<bool> decoded(sent.size(), false);
  size_t k = 0;
  for (const JsonReportLine& line : lines) {
    while (k < sent.size() && static_cast<long>(sent[k].offset) != line.offset) ++k;
    ASSERT_LT(k, sent.size()) << "report " << line.report << " at " << line.offset
                              << " was never sent";
    const SentReport& r = sent[k];
    EXPECT_NE(r.damage, vkrsim::Damage::LostByte) << k;
    EXPECT_NE(r.damage, vkrsim::Damage::BrokenMarker) << k;
    const std::vector<double> expected = ShownValues(line.profile == "MORV" ? morv : vkr, r.bytes);
    ASSERT_EQ(line.values.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(line.values[i].second, expected[i]) << k;
    decoded[k] = true;
  }
  int damaged = 0, lost = 0;
  for (size_t i = 0; i < sent.size(); ++i) {
    const bool isDamaged = sent[i].damage != vkrsim::Damage::None;
    damaged += isDamaged;
    lost += !decoded[i];
    if (isDamaged || decoded[i]) continue;
    EXPECT_TRUE(i > 0 && sent[i - 1].damage != vkrsim::Damage::None)
        << "undamaged report " << i << " after an undamaged one was lost";
  }
  EXPECT_GT(damaged, 20);
  EXPECT_LE(lost, 2 * damaged);
  EXPECT_NE(err.find(" invalid, "), std::string::npos);
  EXPECT_EQ(err.find(" 0 invalid"), std::string::npos) << err;
  EXPECT_EQ(err.find(" 0 bytes skipped"), std::string::npos) << err;
}

// A protocol file cut by a full disk, with what the disk left after the cut: the reports
// before the cut are decoded as from the capture cut there, the damage is told with its
// line, exit code 1. A last line cut without anything after it is no damage.
TEST_F(ToolTest, ProtocolFileCutByAFullDiskReportsTheDamage) {
  ASSERT_EQ(Run(Vkrsim(), "--out " + P("a.bin") + " --fast --reports 10 --seed 6"), 0);
  ASSERT_EQ(Run(Vkrsim(), "--out " + P("a.txt") + " --fast --reports 10 --seed 6 --protfile"), 0);
  const std::string text = ReadAll(dir / "a.txt");
  const std::string bytes = ReadAll(dir / "a.bin");
  constexpr size_t kLineBytes = 16 * 3 - 1 + 2;  // 16 pairs, 15 blanks, CR LF
  constexpr size_t kCutLine = 120;               // in the 8th report
  constexpr size_t kPairsBeforeCut = 5;
  const size_t cutAt = (kCutLine - 1) * kLineBytes + kPairsBeforeCut * 3 + 1;  // in a pair
  const size_t bytesBefore = (kCutLine - 1) * 16 + kPairsBeforeCut;
  WriteAll(dir / "cut.bin", bytes.substr(0, bytesBefore));
  ASSERT_EQ(Run(Protdecode(), "--binary " + P("cut.bin"), P("cut.csv")), 0) << err;
  const std::string expected = ReadAll(dir / "cut.csv");
  ASSERT_NE(expected.find("\r\n7;"), std::string::npos);
  ASSERT_EQ(expected.find("\r\n8;"), std::string::npos);

  struct CutCase {
    const char* what;
    std::string after;  // what follows the cut
    int exitCode;
  } cases[] = {
      {"zeros after the cut", std::string(300, '\0'), 1},
      {"garbage after the cut", "\xFF\xFE garbage\r\n00 80", 1},
      {"nothing after the cut", "", 0},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAll(dir / "Protfile.DAT", text.substr(0, cutAt) + c.after);
    EXPECT_EQ(Run(Protdecode(), P("Protfile.DAT"), P("out.csv")), c.exitCode);
    EXPECT_EQ(ReadAll(dir / "out.csv"), expected);
    const bool toldDamage = err.find("line 120 is damaged") != std::string::npos;
    EXPECT_EQ(toldDamage, c.exitCode == 1) << err;
    EXPECT_NE(err.find("7 reports decoded (VKR 7)"), std::string::npos) << err;
  }
}

// A capture with VKR reports and then MORV reports: the report whose PENER key asks for MORV
// is decoded with the MORV table already (as the monitor's receiver does), and the CSV keeps
// its one header, since the columns stay the same (as the data log does).
TEST_F(ToolTest, ProfileKeyChangesTheTableFromTheReportThatCarriesIt) {
  ASSERT_EQ(Run(Vkrsim(), "--out " + P("v.bin") + " --fast --reports 3 --profile vkr --seed 2"), 0);
  ASSERT_EQ(Run(Vkrsim(), "--out " + P("m.bin") + " --fast --reports 3 --profile morv --seed 3"),
            0);
  // The last VKR marker opens the first MORV report.
  WriteAll(dir / "vm.bin", ReadAll(dir / "v.bin") + ReadAll(dir / "m.bin").substr(4));
  ASSERT_EQ(Run(Protdecode(), "--json " + P("vm.bin") + " -o " + P("vm.json")), 0) << err;
  EXPECT_NE(err.find("6 reports decoded (VKR 3, MORV 3), 0 invalid"), std::string::npos) << err;
  const std::vector<JsonReportLine> lines = ReadJsonReports(ReadAll(dir / "vm.json"));
  ASSERT_EQ(lines.size(), 6u);
  const std::vector<SentReport> vkr = SentReports("vkr", 2, 0, 3);
  const std::vector<SentReport> morv = SentReports("morv", 3, 0, 3);
  for (size_t k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    const bool isMorv = k >= 3;
    EXPECT_EQ(lines[k].profile, isMorv ? "MORV" : "VKR");
    const std::vector<double> expected = isMorv ? ShownValues(mon::MorvProfile(), morv[k - 3].bytes)
                                                : ShownValues(mon::VkrProfile(), vkr[k].bytes);
    ASSERT_EQ(lines[k].values.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[k].values[i].second, expected[i]);
  }
  ASSERT_EQ(Run(Protdecode(), P("vm.bin"), P("vm.csv")), 0) << err;
  const std::string csv = ReadAll(dir / "vm.csv");
  EXPECT_EQ(csv.rfind("NR;", 0), 0u);
  EXPECT_EQ(csv.find("\r\nNR;"), std::string::npos);
  EXPECT_NE(csv.find("\r\n3;"), std::string::npos);
  EXPECT_NE(csv.find("\r\n4;"), std::string::npos);
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 7);
}

// A profile file as the monitor's PROFILE option loads it: the receiver's chain comes to it
// after the built-in profiles fail, and from then on every report of the motor controller
// (a 2-byte marker and 14 words of 2 bytes) is decoded with its table.
TEST_F(ToolTest, ProfileFileDecodesAMotorControllerCapture) {
  const std::string profile = std::string(std::getenv("CM_SOURCE_DIR")) +
                              "/examples/profiles/ZTR.PRF";
  ASSERT_EQ(
      Run(Vkrsim(), "--profile-file " + profile + " --out " + P("z.bin") + " --fast --reports 100"),
      0)
      << err;
  ASSERT_EQ(
      Run(Protdecode(), "--profile " + profile + " --json " + P("z.bin") + " -o " + P("z.json")), 0)
      << err;
  const std::vector<JsonReportLine> lines = ReadJsonReports(ReadAll(dir / "z.json"));
  ASSERT_GT(lines.size(), 50u);
  EXPECT_NE(err.find(std::to_string(lines.size()) + " reports decoded (ZTR " +
                     std::to_string(lines.size()) + ")"),
            std::string::npos)
      << err;
  const long size = static_cast<long>(ReadAll(dir / "z.bin").size());
  for (size_t k = 0; k < lines.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(lines[k].profile, "ZTR");
    ASSERT_EQ(lines[k].values.size(), 14u);
    EXPECT_EQ(lines[k].values[0].first, "UPM_FEIN");
    if (k > 0) {
      EXPECT_EQ(lines[k].offset, lines[k - 1].offset + 30);  // the marker and 14 words
    }
  }
  EXPECT_EQ(lines.back().offset + 32, size);  // the last report ends the capture
  EXPECT_EQ(Run(Protdecode(), "--profile " + P("NONE.PRF") + " " + P("z.bin")), 2);
  EXPECT_NE(err.find("NONE.PRF"), std::string::npos) << err;
}

// With the motor controller's profile alone no report is lost to the built-in profiles'
// attempts before the chain comes to it: every report of the capture is decoded, from the
// first byte on.
TEST_F(ToolTest, OnlyProfileDecodesEveryMotorControllerReport) {
  const std::string profile = std::string(std::getenv("CM_SOURCE_DIR")) +
                              "/examples/profiles/ZTR.PRF";
  ASSERT_EQ(
      Run(Vkrsim(), "--profile-file " + profile + " --out " + P("z.bin") + " --fast --reports 100"),
      0)
      << err;
  ASSERT_EQ(Run(Protdecode(),
                "--only-profile " + profile + " --json " + P("z.bin") + " -o " + P("z.json")),
            0)
      << err;
  EXPECT_EQ(err,
            "protdecode: 100 reports decoded (ZTR 100), 0 invalid, 0 bytes skipped in "
            "resynchronisation\n");
  const std::vector<JsonReportLine> lines = ReadJsonReports(ReadAll(dir / "z.json"));
  ASSERT_EQ(lines.size(), 100u);
  for (size_t k = 0; k < lines.size(); ++k) {
    EXPECT_EQ(lines[k].offset, static_cast<long>(30 * k)) << k;
    EXPECT_EQ(lines[k].profile, "ZTR") << k;
  }
  struct RefusedCase {
    const char* what;
    std::string args;
    const char* message;
  } refused[] = {
      {"both kinds", "--profile " + profile + " --only-profile " + profile,
       "give either --profile or --only-profile"},
      {"a missing file", "--only-profile " + P("NONE.PRF"), "NONE.PRF"},
  };
  for (const RefusedCase& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Run(Protdecode(), c.args + " " + P("z.bin")), 2);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

// A tag file in the monitor's syntax picks the columns, in slot order; names are upper-cased
// and ABSCH_Nr therefore never matches.
TEST_F(ToolTest, TagFileChoosesTheColumns) {
  ASSERT_EQ(Run(Vkrsim(), "--out " + P("a.bin") + " --fast --reports 3 --seed 2"), 0);
  WriteAll(dir / "CHOICE.TAG", "i_batt:BAR\r\nU_BATT\r\nABSCH_Nr\r\nNOSUCH\r\n");
  ASSERT_EQ(Run(Protdecode(), "--tags " + P("CHOICE.TAG") + " " + P("a.bin"), P("a.csv")), 0)
      << err;
  const std::string csv = ReadAll(dir / "a.csv");
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")), "NR;U_BATT;I_BATT");
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 4);
}

// What cannot be decoded at all: one line on stderr and exit code 2.
TEST_F(ToolTest, ProtdecodeErrorsAreOneLineAndExitCode2) {
  WriteAll(dir / "empty.dat", "");
  WriteAll(dir / "a.bin", std::string("\x00\x80\x00\x80", 4));
  struct ErrorCase {
    const char* what;
    std::string args;
    std::string message;
    bool withUsage;  // a wrong command line is followed by the usage text
  } cases[] = {
      {"missing file", P("missing.dat"), "missing.dat: No such file or directory", false},
      {"a directory", P(""), "Is a directory", false},
      {"empty file", P("empty.dat"), "empty.dat is empty", false},
      {"unreadable tag file", "--tags " + P("NONE.TAG") + " " + P("a.bin"), "the tag file", false},
      {"no input", "--json", "give the protocol file", true},
      {"both forms", "--text --binary " + P("a.bin"), "only one of --text and --binary", true},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Run(Protdecode(), c.args), 2);
    EXPECT_EQ(err.rfind("protdecode: ", 0), 0u) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    if (c.withUsage) {
      EXPECT_NE(err.find("usage: protdecode"), std::string::npos);
    } else {
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
  }
}

}  // namespace
}  // namespace tools_test

namespace tools_test {
namespace {

struct DecodeResult {
  std::vector<std::pair<long, size_t>> reports;  // number and offset
  protdecode::DecodeSummary summary;
};

DecodeResult DecodeInPieces(const std::vector<uint8_t>& capture, size_t piece) {
  mon::CoreSession session;
  protdecode::MarkAllTags(session.tags);
  DecodeResult result;
  size_t at = 0;
  const protdecode::ByteFeed more = [&](std::vector<uint8_t>& bytes) {
    if (at >= capture.size()) return false;
    const size_t n = std::min(piece, capture.size() - at);
    bytes.insert(bytes.end(), capture.begin() + static_cast<std::ptrdiff_t>(at),
                 capture.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
    return true;
  };
  result.summary = protdecode::DecodeCapture(
      session, more,
      [&](const protdecode::DecodedReport& r) { result.reports.emplace_back(r.number, r.offset); });
  return result;
}

// A capture decoded in pieces, as the program reads a large one, gives the reports at the
// same places and the same count of what was skipped, wherever a piece ends.
TEST(ProtdecodePieces, PiecesDecodeAsTheWhole) {
  const std::vector<SentReport> sent = SentReports("vkr", 9, 0.15, 300);
  std::vector<uint8_t> capture;
  for (const SentReport& r : sent)
    capture.insert(capture.end(), r.bytes.begin() + (r.offset == 0 ? 0 : 4), r.bytes.end());
  capture.resize(capture.size() - 100);  // the last report cut short
  const DecodeResult whole = DecodeInPieces(capture, capture.size());
  ASSERT_GT(whole.reports.size(), 200u);
  EXPECT_GT(whole.summary.invalidReports, 0);
  EXPECT_GT(whole.summary.trailingBytes, 0u);
  for (size_t piece : {1, 3, 272, 4096}) {
    SCOPED_TRACE(piece);
    const DecodeResult parts = DecodeInPieces(capture, piece);
    EXPECT_EQ(parts.reports, whole.reports);
    EXPECT_EQ(parts.summary.totalBytes, capture.size());
    EXPECT_EQ(parts.summary.invalidReports, whole.summary.invalidReports);
    EXPECT_EQ(parts.summary.skippedBytes, whole.summary.skippedBytes);
    EXPECT_EQ(parts.summary.trailingBytes, whole.summary.trailingBytes);
    EXPECT_EQ(parts.summary.reportsPerProfile, whole.summary.reportsPerProfile);
  }
}

}  // namespace
}  // namespace tools_test
