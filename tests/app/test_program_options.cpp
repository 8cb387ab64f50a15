#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor/app/program_options.h"
#include "monitor/core/settings.h"

namespace mon {
namespace {

// Builds the argument array as main would get it, with the program name at index 0. args is taken
// by value, so the insertion leaves the case table as it is.
ProgramOptions Parsed(std::vector<const char*> args) {
  args.insert(args.begin(), "monitor");
  return ParseProgramOptions(static_cast<int>(args.size()), args.data());
}

constexpr const char* kBadEvery =
    "--json-every needs a number of seconds from 1 to 86400, or LOGSEC";

TEST(ParseProgramOptions, OwnWordsAreTakenOutAndTheRestStaysInOrder) {
  // clang-format off
  struct Case {
    std::vector<const char*> args;
    bool help, version, headless, json;
    std::string user;
    std::vector<std::string> words;  // after the program name
    std::vector<std::string> unknown;
    std::string error;
  } cases[] = {
      {{"E", "2"}, false, false, false, false, "", {"E", "2"}, {}, ""},
      {{"--help", "COM:2"}, true, false, false, false, "", {"COM:2"}, {}, ""},
      {{"LOG", "--version"}, false, true, false, false, "", {"LOG"}, {}, ""},
      // The name after --user is no option word: "2" would select COM2.
      {{"--headless", "--user", "2", "CHECKUSER"}, false, false, true, false, "2", {"CHECKUSER"}, {}, ""},
      {{"--headless", "--json", "LOG"}, false, false, true, true, "", {"LOG"}, {}, ""},
      // Unknown "--" words are told and stay ignored option words.
      {{"--headles", "E"}, false, false, false, false, "", {"--headles", "E"}, {"--headles"}, ""},
      {{"-h", "/?"}, false, false, false, false, "", {"-h", "/?"}, {}, ""},
      {{"--headless", "--user"}, false, false, true, false, "", {}, {}, "--user needs a value"},
      {{"--json"}, false, false, false, true, "", {}, {}, "--json needs --headless"},
      {{"--user", "X"}, false, false, false, false, "X", {}, {}, "--user needs --headless"},
      {{"--headless", "--json-every", "5"}, false, false, true, false, "", {}, {}, "--json-every needs --json"},
      {{"--headless", "--json", "--json-every", "0"}, false, false, true, true, "", {}, {}, kBadEvery},
      {{"--headless", "--json", "--json-every", "2s"}, false, false, true, true, "", {}, {}, kBadEvery},
      {{"--headless", "--json", "--json-every", "86401"}, false, false, true, true, "", {}, {}, kBadEvery},
  };
  // clang-format on
  for (const Case& c : cases) {
    const ProgramOptions o = Parsed(c.args);
    const std::string trace = c.args.empty() ? "" : c.args.front();
    EXPECT_EQ(o.help, c.help) << trace;
    EXPECT_EQ(o.version, c.version) << trace;
    EXPECT_EQ(o.headless, c.headless) << trace;
    EXPECT_EQ(o.json, c.json) << trace;
    EXPECT_EQ(o.user, c.user) << trace;
    std::vector<std::string> words = c.words;
    words.insert(words.begin(), "monitor");
    EXPECT_EQ(o.words, words) << trace;
    EXPECT_EQ(o.unknown, c.unknown) << trace;
    EXPECT_EQ(o.error, c.error) << trace;
  }
}

TEST(ParseProgramOptions, JsonEveryTakesSecondsOrTheLogInterval) {
  EXPECT_EQ(Parsed({"--headless", "--json"}).jsonEvery, 0);
  EXPECT_EQ(Parsed({"--headless", "--json", "--json-every", "1"}).jsonEvery, 1);
  EXPECT_EQ(Parsed({"--headless", "--json", "--json-every", "86400"}).jsonEvery, 86400);
  EXPECT_EQ(Parsed({"--headless", "--json", "--json-every", "LOGSEC", "LOGSEC:5"}).jsonEvery,
            kJsonEveryLogInterval);
}

TEST(ParseProgramOptions, LongWordsTakeTheirValueAfterAnEqualsSign) {
  const ProgramOptions o =
      Parsed({"--headless", "--user=ann", "--json", "--json-every=LOGSEC", "LOG"});
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.user, "ann");
  EXPECT_EQ(o.jsonEvery, kJsonEveryLogInterval);
  EXPECT_EQ(o.words, (std::vector<std::string>{"monitor", "LOG"}));
  EXPECT_EQ(Parsed({"--headless=1"}).error, "--headless takes no value");
}

TEST(MonitorHelpText, UsageLinesNameTheProgramAsItWasStarted) {
  for (bool german : {false, true}) {
    const std::string text = MonitorHelpText(german, "charger-monitor");
    const std::string head = german ? "Aufruf: " : "Usage: ";
    EXPECT_EQ(text.rfind(head + "charger-monitor [", 0), 0u);
    const std::string indent(head.size(), ' ');
    EXPECT_NE(text.find("\n" + indent + "charger-monitor --headless "), std::string::npos);
    EXPECT_NE(text.find("\n" + indent + "charger-monitor --remote "), std::string::npos);
  }
}

TEST(MonitorHelpText, ListsTheTableInBothLanguages) {
  for (bool german : {false, true}) {
    const std::string text = MonitorHelpText(german);
    EXPECT_EQ(text.rfind(german ? "Aufruf: monitor" : "Usage: monitor", 0), 0u);
    for (const OptionWordHelp& line : OptionWordsHelp(!german)) {
      EXPECT_NE(text.find("\n  " + line.words), std::string::npos) << line.words;
      EXPECT_NE(text.find(line.meaning + "\n"), std::string::npos) << line.meaning;
    }
    for (const char* word :
         {"--headless", "--json", "--json-every N", "--user NAME", "--version", "COM1..COM4",
          "DOSDRIVE_A..Z", "DOSPATH", "NO_COLOR", "ONOFFLOG.CSV", "Protfile.DAT"})
      EXPECT_NE(text.find(word), std::string::npos) << word;
    // Every line fits a terminal of 80 columns (counted in characters).
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      size_t chars = 0;
      for (size_t i = start; i < end; ++i)
        chars += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
      EXPECT_LE(chars, 80u) << text.substr(start, end - start);
      start = end + 1;
    }
  }
}

}  // namespace
}  // namespace mon
