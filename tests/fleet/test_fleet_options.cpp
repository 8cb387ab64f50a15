// The fleet view's words and what it passes on to a charger's pages: the language, the
// password file and the TLS files, never the password; the URL of one charger.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fleet/fleet_options.h"
#include "fleet/remote_pages.h"

namespace {

// Command words are turned into FleetOptions, and from those come the words and the URL handed on
// to a charger's pages. Parse puts the program name in front, so the lists hold only what a user
// would type. A refusal is a text in the error field, and an empty one means the words were
// accepted. The broker tests go on from a URL to the client id, the prefix and the address of a
// single charger.
fleet::FleetOptions Parse(std::vector<const char*> words) {
  words.insert(words.begin(), "fleet");
  return fleet::ParseFleetOptions(static_cast<int>(words.size()), words.data());
}

struct WordsCase {
  std::vector<const char*> words;
  const char* error;  // a piece of the error, "" for none
};

class FleetWords : public testing::TestWithParam<WordsCase> {};

TEST_P(FleetWords, AreTakenOrRefused) {
  const fleet::FleetOptions o = Parse(GetParam().words);
  // An empty piece would be found in any text, so the cases without an error need their own check
  // for equality.
  if (*GetParam().error)
    EXPECT_NE(o.error.find(GetParam().error), std::string::npos) << o.error;
  else
    EXPECT_EQ(o.error, "");
}

// An empty list reaches the parser as the program name alone and is refused for the missing URL,
// while --help needs none. A file option takes its value from the next word or after an equals
// sign.
INSTANTIATE_TEST_SUITE_P(
    Fleet, FleetWords,
    testing::Values(WordsCase{{"mqtt://h/r"}, ""}, WordsCase{{"/e", "mqtt://h/r"}, ""},
                    WordsCase{{"--help"}, ""}, WordsCase{{}, "needs the broker URL"},
                    WordsCase{{"mqtt://h/r", "mqtt://h/s"}, "one broker URL"},
                    WordsCase{{"--verbose", "mqtt://h/r"}, "unknown option --verbose"},
                    WordsCase{{"mqtt://h/r", "--cafile"}, "--cafile needs a value"},
                    WordsCase{{"--cafile=ca.pem", "mqtt://h/r"}, ""},
                    WordsCase{{"--help=x"}, "--help takes no value"}));

// rfind with position 0 can match only at the start, so this checks how the text begins.
TEST(FleetHelpText, TheUsageLineNamesTheProgramAsItWasStarted) {
  EXPECT_EQ(fleet::FleetHelpText(false, "charger-fleet").rfind("Usage: charger-fleet [E|D] ", 0),
            0u);
  EXPECT_EQ(fleet::FleetHelpText(true, "charger-fleet").rfind("Aufruf: charger-fleet [E|D] ", 0),
            0u);
}

TEST(FleetWords, ThePagesGetTheLanguageAndTheFilesButNeverThePassword) {
  const fleet::FleetOptions o = Parse({"d", "--password-file", "/home/t/pw", "--cafile", "ca.pem",
                                       "--client-id", "x", "mqtts://tech@h/site3"});
  ASSERT_EQ(o.error, "");
  EXPECT_FALSE(o.english);
  // The small "d" is passed on as "D". The client id and the URL are not among these words.
  EXPECT_EQ(fleet::PassedOnWords(o),
            (std::vector<std::string>{"D", "--password-file", "/home/t/pw", "--cafile", "ca.pem"}));
  mon::BrokerOptions broker;
  std::string error;
  ASSERT_TRUE(mon::ParseBrokerUrl("mqtts://tech@h:8884/site3", broker, error)) << error;
  // Set by hand after parsing, so that there is a password to leave out. The user and the port
  // 8884 must stay in the URL.
  broker.password = "secret";
  EXPECT_EQ(fleet::ChargerUrl(broker, "site3/bay1"), "mqtts://tech@h:8884/site3/bay1");
}

TEST(FleetWords, AnAddressOfSixGroupsKeepsItsBrackets) {
  mon::BrokerOptions broker;
  std::string error;
  ASSERT_TRUE(mon::ParseBrokerUrl("mqtt://[::1]:1884/r", broker, error)) << error;
  // Without the brackets the colons of the address could not be told from the one before the port.
  EXPECT_EQ(fleet::ChargerUrl(broker, "r/a"), "mqtt://[::1]:1884/r/a");
}

TEST(FleetWords, TwoViewsOnOneHostHaveTheirOwnClientIds) {
  const fleet::FleetOptions o = Parse({"mqtt://h/site3"});
  mon::BrokerOptions broker;
  std::string error;
  ASSERT_TRUE(fleet::MakeFleetBroker(o, nullptr, broker, error)) << error;
  EXPECT_TRUE(broker.clientId.starts_with("fleet-")) << broker.clientId;
  // The process id at the end keeps two views apart. A broker drops the older of two connections
  // that use the same client id.
  EXPECT_TRUE(broker.clientId.ends_with("-" + std::to_string(getpid()))) << broker.clientId;
  EXPECT_EQ(broker.prefix, "site3");
}

TEST(FleetWords, ARootWithAWildcardIsRefused) {
  mon::BrokerOptions broker;
  std::string error;
  EXPECT_FALSE(fleet::MakeFleetBroker(Parse({"mqtt://h/site3/#"}), nullptr, broker, error));
  EXPECT_NE(error.find("wildcard"), std::string::npos) << error;
}

}  // namespace
