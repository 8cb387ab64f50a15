#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "monitor/core/byte_source.h"
#include "monitor/core/counting_source.h"

namespace mon {
namespace {

// The headless run reads the line through the counter: whatever the serial driver tells the
// receiver (a change of the connection, the owner check) must pass through it.
TEST(CountingByteSource, CountsTheBytesAndPassesTheLineChangesOn) {
  MemoryByteSource line;
  line.data = {1, 2, 3, 4, 5, 6};
  line.lineChangesAt = {3};
  CountingByteSource counted(line);

  std::vector<uint8_t> got(6);
  EXPECT_EQ(counted.GetBytes(got.data(), 6), 3);
  uint8_t byte = 0;
  EXPECT_FALSE(counted.GetByte(byte));
  EXPECT_TRUE(counted.TakeLineChange());
  EXPECT_FALSE(counted.TakeLineChange());
  EXPECT_EQ(counted.GetBytes(got.data() + 3, 3), 3);
  EXPECT_EQ(got, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(counted.Taken(), 6);

  counted.CheckOwner();
  EXPECT_EQ(line.ownerChecks, 1);
}

}  // namespace
}  // namespace mon
