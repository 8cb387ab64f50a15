/*
 * Checks the report stream chunk by chunk in memory, with no device and no real waiting. Take
 * starts a stream and draws n chunks; each holds the bytes to send, the undamaged report behind
 * them, the kind of damage and the silence due before it. The tests compare bytes with report to
 * see that the damage is what its label says and that noise leaves the report itself alone. The
 * last test calls DamageReport directly, at probability 0 and 1.
 */
#include <gtest/gtest.h>

#include <map>

#include "tools/vkrsim/noise.h"
#include "tools/vkrsim/stream.h"

namespace {

using vkrsim::Damage;

std::vector<vkrsim::Chunk> Take(const vkrsim::StreamOptions& o, int n) {
  vkrsim::Stream s;
  vkrsim::StartStream(s, o);
  std::vector<vkrsim::Chunk> out;
  for (int i = 0; i < n; ++i) out.push_back(vkrsim::NextChunk(s));
  return out;
}

const std::vector<uint8_t> kMarker{0x00, 0x80, 0x00, 0x80};

TEST(Stream, CleanReportsShareTheirMarkers) {
  auto chunks = Take({}, 3);
  // The first chunk is an opening marker of 4, a body of 268 and a closing marker of 4, 276 in
  // all; later ones lack the opening marker.
  ASSERT_EQ(chunks[0].bytes.size(), 4u + 272);
  for (size_t i = 1; i < chunks.size(); ++i) ASSERT_EQ(chunks[i].bytes.size(), 272u);
  for (const auto& c : chunks) {
    EXPECT_EQ(c.damage, Damage::None);
    // The chunk ends with the closing marker; its words are the report's words.
    EXPECT_EQ(std::vector<uint8_t>(c.bytes.end() - 4, c.bytes.end()), kMarker);
    EXPECT_TRUE(std::equal(c.report.bytes.begin() + 4, c.report.bytes.end(), c.bytes.end() - 272));
  }
  EXPECT_EQ(std::vector<uint8_t>(chunks[0].bytes.begin(), chunks[0].bytes.begin() + 4), kMarker);
}

TEST(Stream, NoiseDamagesReportsAtTheAskedRate) {
  vkrsim::StreamOptions o;
  o.noise = 0.25;
  o.seed = 9;
  auto chunks = Take(o, 2000);
  std::map<Damage, int> kinds;
  for (size_t i = 0; i < chunks.size(); ++i) {
    const auto& c = chunks[i];
    ++kinds[c.damage];
    // Skipping the first chunk's opening marker lines all chunks up with body plus closing marker.
    size_t start = i == 0 ? 4 : 0;
    std::vector<uint8_t> clean(c.report.bytes.begin() + 4, c.report.bytes.end());
    clean.insert(clean.end(), kMarker.begin(), kMarker.end());
    std::vector<uint8_t> sent(c.bytes.begin() + start, c.bytes.end());
    size_t differing = 0;
    // A lost byte shifts those after it, so places are compared only when the lengths agree.
    if (sent.size() == clean.size())
      for (size_t k = 0; k < sent.size(); ++k) differing += sent[k] != clean[k];
    switch (c.damage) {
      case Damage::None: ASSERT_EQ(sent, clean); break;
      case Damage::FlippedByte:
        ASSERT_EQ(differing, 1u);
        ASSERT_EQ(std::vector<uint8_t>(sent.end() - 4, sent.end()), kMarker);
        break;
      case Damage::LostByte: ASSERT_EQ(sent.size(), clean.size() - 1); break;
      case Damage::BrokenMarker:
        ASSERT_EQ(differing, 1u);
        ASSERT_NE(std::vector<uint8_t>(sent.end() - 4, sent.end()), kMarker);
        break;
    }
  }
  int damaged = 2000 - kinds[Damage::None];
  // 2000 reports at 0.25 give 500 damaged on average, with a standard deviation near 19, so these
  // bounds are about five deviations away.
  EXPECT_GT(damaged, 400);
  EXPECT_LT(damaged, 600);
  for (Damage d : {Damage::FlippedByte, Damage::LostByte, Damage::BrokenMarker})
    EXPECT_GT(kinds[d], 100);
}

TEST(Stream, SameSeedSameStreamAndNoiseLeavesTheValues) {
  vkrsim::StreamOptions o;
  o.noise = 0.5;
  o.seed = 4;
  auto a = Take(o, 200), b = Take(o, 200);
  o.noise = 0;
  auto clean = Take(o, 200);
  for (size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i].bytes, b[i].bytes);
    ASSERT_EQ(a[i].report.bytes, clean[i].report.bytes);
  }
}

TEST(Stream, GapsOfSilenceAfterEveryNReports) {
  vkrsim::StreamOptions o;
  o.gapSeconds = 6.5;
  o.gapEvery = 4;
  auto chunks = Take(o, 13);
  for (size_t i = 0; i < chunks.size(); ++i) {
    SCOPED_TRACE(i);
    // With gapEvery 4 the silence stands before chunks 4, 8 and 12.
    EXPECT_EQ(chunks[i].silenceBefore, (i > 0 && i % 4 == 0) ? 6.5 : 0);
  }
  // The charge goes on during the silence: its time counter jumps.
  auto minutes = [](const vkrsim::Chunk& c) { return c.report.meant[16]; };  // GZEIT
  double normalStep = minutes(chunks[2]) - minutes(chunks[1]);
  // The counter runs in minutes, so 6.5 seconds add about 0.108 to the normal step.
  EXPECT_NEAR(minutes(chunks[4]) - minutes(chunks[3]), normalStep + 6.5 / 60, 1e-6);
}

TEST(Noise, NothingOrEverything) {
  vkrsim::Rng rng;
  vkrsim::SeedRng(rng, 1);
  std::vector<uint8_t> body(20, 0x11);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(vkrsim::DamageReport(body, 4, 0, rng), Damage::None);
  EXPECT_EQ(body, std::vector<uint8_t>(20, 0x11));
  for (int i = 0; i < 100; ++i) {
    // A new body for each call, since damage may change or shorten it.
    std::vector<uint8_t> b(20, 0x11);
    EXPECT_NE(vkrsim::DamageReport(b, 4, 1, rng), Damage::None);
  }
}

}  // namespace
