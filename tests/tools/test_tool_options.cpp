// The command lines of the offline tools: one input file among the table's options, the
// values also after "=", and errors that say what is wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/logplot/logplot_options.h"
#include "tools/protdecode/protdecode_options.h"

namespace {

// An empty error means the command line must parse, and then the three values are compared;
// otherwise the parser must return false with exactly this text.
struct DecodeCase {
  std::vector<std::string> args;
  std::string input, tags, output, error;
};

TEST(ProtdecodeOptions, CasesInResultOrErrorOut) {
  const DecodeCase cases[] = {
      {{"cap.bin"}, "cap.bin", "", "", ""},
      {{"--tags", "A.TAG", "-o", "out.csv", "Protfile.DAT"},
       "Protfile.DAT",
       "A.TAG",
       "out.csv",
       ""},
      {{"--tags=A.TAG", "-"}, "-", "A.TAG", "", ""},
      {{"--", "-o"}, "-o", "", "", ""},
      {{}, "", "", "", "give the protocol file or capture to decode"},
      {{"a", "b"}, "", "", "", "give only one input file"},
      {{"--verbose", "a"}, "", "", "", "unknown option --verbose"},
      {{"a", "-o"}, "", "", "", "-o needs a value"},
      {{"--json=yes", "a"}, "", "", "", "--json takes no value"},
  };
  for (const DecodeCase& c : cases) {
    // front() needs at least one element, and one row has no arguments.
    SCOPED_TRACE(c.args.empty() ? "" : c.args.front());
    // Fresh for each row, so that a value left by one command line can't stand in for another's.
    protdecode::DecodeOptions o;
    std::string error;
    EXPECT_EQ(protdecode::ParseOptions(c.args, o, error), c.error.empty());
    EXPECT_EQ(error, c.error);
    if (!c.error.empty()) continue;
    EXPECT_EQ(o.input, c.input);
    EXPECT_EQ(o.tagFile, c.tags);
    EXPECT_EQ(o.output, c.output);
  }
}

TEST(LogplotOptions, FromAndToTakeTheirTimesAlsoAfterAnEqualsSign) {
  logplot::PlotOptions o;
  std::string error;
  ASSERT_TRUE(logplot::ParseOptions({"--from=10:00", "--to", "2/01:30", "log.csv"}, o, error))
      << error;
  // Times become seconds from the start of day 1: 10:00 is 36000, and 2/01:30 is one whole day
  // plus 90 minutes, 86400 + 5400 = 91800.
  EXPECT_EQ(o.from.value, 10 * 3600);
  EXPECT_EQ(o.to.value, 24 * 3600 + 90 * 60);
  EXPECT_FALSE(logplot::ParseOptions({"--to=25:00", "log.csv"}, o, error));
  EXPECT_EQ(error, "--to 25:00 is no time (hh:mm[:ss], D/hh:mm[:ss]) nor report number");
}

TEST(ToolHelp, NamesTheProgramAsItWasStartedAndListsEveryOption) {
  const std::string decode = protdecode::HelpText("charger-protdecode");
  // rfind with position 0 tries just the start of the text, so a result of 0 means the help begins
  // with this line.
  EXPECT_EQ(decode.rfind("usage: charger-protdecode [options] FILE\n", 0), 0u);
  // Descriptions start 19 characters into a line. The --only-profile entry is already 21 long with
  // its indent, so its description goes on the next line, while the short -o entry is padded.
  for (const char* line :
       {"\n  --only-profile FILE\n                   decode", "\n  -o FILE          write"})
    EXPECT_NE(decode.find(line), std::string::npos) << line;
  const std::string plot = logplot::HelpText("charger-logplot");
  EXPECT_EQ(plot.rfind("usage: charger-logplot [options] LOGFILE\n", 0), 0u);
  EXPECT_NE(plot.find("\n  --from T, --to T only the rows"), std::string::npos);
  // -h works but is not told.
  EXPECT_EQ(plot.find("-h "), std::string::npos);
}

}  // namespace
