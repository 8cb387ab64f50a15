/*
 * Feeds argument lists to ParseOptions and checks either the fields of the SimOptions it fills or
 * the exact error text it gives back. Accepted lines are asserted with the error as the message,
 * so a refusal shows its reason and the field checks are not reached. Refused lines are compared
 * word for word, so a message reworded in the parser must be changed in the table here too.
 */
#include <gtest/gtest.h>

#include "tools/vkrsim/sim_options.h"

namespace {

using vkrsim::SimOptions;
using vkrsim::SinkKind;

TEST(SimOptions, EveryOptionLandsInItsField) {
  SimOptions o;
  std::string error;
  ASSERT_TRUE(
      vkrsim::ParseOptions({"--device", "/dev/ttyUSB0", "--profile", "morv", "--noise", "0.1",
                            "--gap", "5.5,20", "--hot", "--seed", "9", "--reports", "3",
                            "--seconds", "2.5", "--protfile", "--fast", "--replay", "cap"},
                           o, error))
      << error;
  EXPECT_EQ(o.sink, SinkKind::Device);
  EXPECT_EQ(o.target, "/dev/ttyUSB0");
  EXPECT_EQ(o.profile, 2);
  EXPECT_DOUBLE_EQ(o.noise, 0.1);
  // One word carries both values: "5.5,20" is split at the comma into 5.5 seconds and 20 reports.
  EXPECT_DOUBLE_EQ(o.gapSeconds, 5.5);
  EXPECT_EQ(o.gapEvery, 20);
  EXPECT_TRUE(o.hot);
  EXPECT_EQ(o.seed, 9u);
  EXPECT_EQ(o.reports, 3u);
  EXPECT_DOUBLE_EQ(o.seconds, 2.5);
  EXPECT_TRUE(o.protfile);
  EXPECT_TRUE(o.fast);
  EXPECT_EQ(o.replay, "cap");
}

// A pty and a file, in either order: the stream goes on the pty, the file keeps a copy.
TEST(SimOptions, PtyWithOutKeepsACopy) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--pty", "--out", "sent.bin"},
        std::vector<std::string>{"--out", "sent.bin", "--pty"}}) {
    SimOptions o;
    std::string error;
    ASSERT_TRUE(vkrsim::ParseOptions(args, o, error)) << error;
    EXPECT_EQ(o.sink, SinkKind::Pty);
    EXPECT_EQ(o.copyFile, "sent.bin");
    // With --pty the file name goes to copyFile and target stays empty; with --out alone the name
    // goes to target.
    EXPECT_EQ(o.target, "");
  }
}

TEST(SimOptions, WrongCommandLinesSayWhy) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{}, "give one of --pty, --device PATH or --out FILE"},
      {{"--pty", "--device", "x"},
       "give only one of --pty, --device and --out (or --pty with --out)"},
      {{"--out", "x", "--out", "y"},
       "give only one of --pty, --device and --out (or --pty with --out)"},
      {{"--pty", "--out", "x", "--out", "y"},
       "give only one of --pty, --device and --out (or --pty with --out)"},
      {{"--pty", "--out", "-"}, "with --pty, --out needs a file: stdout tells the pty's path"},
      {{"--out", "x", "--profile", "kdx"}, "--profile is vkr or morv"},
      {{"--out", "x", "--noise", "1.5"}, "--noise needs a probability from 0 to 1"},
      {{"--out", "x", "--noise", "-0.1"}, "--noise needs a probability from 0 to 1"},
      {{"--out", "x", "--gap", "5"}, "--gap needs S,N (seconds, reports)"},
      {{"--out", "x", "--gap", "5,0"}, "--gap needs S,N (seconds, reports)"},
      {{"--out", "x", "--reports", "3x"}, "--reports needs a whole number"},
      {{"--out"}, "--out needs a value"},
      {{"--out", "x", "--verbose"}, "unknown option --verbose"},
  };
  for (const auto& c : cases) {
    // Some rows expect the same text, so the trace may narrow a failure to a group of rows and not
    // to one.
    SCOPED_TRACE(c.error);
    // Fresh for each row, so nothing set by a refused line can reach the next.
    SimOptions o;
    std::string error;
    EXPECT_FALSE(vkrsim::ParseOptions(c.args, o, error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(SimOptions, LongWordsTakeTheirValueAfterAnEqualsSignAndEveryWordIsOne) {
  SimOptions o;
  std::string error;
  ASSERT_TRUE(vkrsim::ParseOptions({"--out=x.bin", "--seed=7"}, o, error)) << error;
  EXPECT_EQ(o.target, "x.bin");
  EXPECT_EQ(o.seed, 7u);
  // From here on o still holds the values of the accepted line; only the result and the error
  // count.
  EXPECT_FALSE(vkrsim::ParseOptions({"--out", "x", "extra"}, o, error));
  EXPECT_EQ(error, "unknown option extra");
  EXPECT_FALSE(vkrsim::ParseOptions({"--pty=1"}, o, error));
  EXPECT_EQ(error, "--pty takes no value");
  // rfind with start 0 can match only at the very beginning, so this is a prefix test.
  EXPECT_EQ(vkrsim::HelpText("charger-vkrsim").rfind("usage: charger-vkrsim (--pty ", 0), 0u);
}

}  // namespace
