#include "fleet/fleet_options.h"

#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "platform/linux_words.h"
#include "toolkit/string_helpers.h"

namespace fleet {
namespace {

using FleetWord = host::LinuxWord<FleetOptions>;

template <std::string mon::BrokerWords::*Field>
constexpr auto SetBroker =
    host::SetPartText<FleetOptions, mon::BrokerWords, &FleetOptions::broker, Field>;

constexpr FleetWord kFleetWords[] = {
    {"--help", "", "this text", "dieser Text", host::SetFlag<FleetOptions, &FleetOptions::help>},
    {"--version", "", "the program name and version", "Programmname und Version",
     host::SetFlag<FleetOptions, &FleetOptions::version>},
    {"--password-file", " FILE", "the broker password (owner only, chmod 600)",
     "das Broker-Passwort (nur Eigentümer, chmod 600)", SetBroker<&mon::BrokerWords::passwordFile>},
    {"--cafile", " FILE", "with mqtts://: CA certificates that the broker must match",
     "mit mqtts://: CA-Zertifikate zur Prüfung des Brokers", SetBroker<&mon::BrokerWords::cafile>},
    {"--cert", " FILE", "with mqtts://: the client certificate (with --key)",
     "mit mqtts://: das Client-Zertifikat (mit --key)", SetBroker<&mon::BrokerWords::cert>},
    {"--key", " FILE", "with mqtts://: the client certificate's private key",
     "mit mqtts://: der private Schlüssel des Client-Zertifikats",
     SetBroker<&mon::BrokerWords::key>},
    {"--client-id", " ID", "the MQTT client id (fleet-HOST-ROOT-PID)",
     "die MQTT-Client-ID (fleet-HOST-ROOT-PID)", SetBroker<&mon::BrokerWords::clientId>},
};

constexpr size_t kWordColumn = 18;

// E and D as the monitor takes them: any case, also with a leading "/".
bool TakeLanguage(FleetOptions& o, std::string word) {
  if (word.starts_with("/")) word.erase(0, 1);
  word = tk::UpperStr(word);
  if (word != "E" && word != "D") return false;
  o.english = word == "E";
  o.languageGiven = true;
  return true;
}

// The words that are no option: the language and the one URL.
void TakeWord(FleetOptions& o, const std::string& word) {
  if (TakeLanguage(o, word)) return;
  if (!o.broker.url.empty()) {
    o.error = "one broker URL only: " + word;
  } else {
    o.broker.url = word;
  }
}

}  // namespace

FleetOptions ParseFleetOptions(int argc, const char* const* argv) {
  FleetOptions o;
  const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  const host::OtherWords other =
      host::ParseLinuxWords(kFleetWords, args, {"-", host::OtherOptions::Refuse}, o);
  o.error = other.error;
  for (size_t i = 0; i < other.rest.size() && o.error.empty(); ++i) TakeWord(o, other.rest[i]);
  if (o.error.empty() && !o.help && !o.version && o.broker.url.empty())
    o.error = "needs the broker URL mqtt[s]://[USER@]HOST[:PORT]/ROOT";
  return o;
}

std::string FleetHelpText(bool german, std::string_view program) {
  const auto Column = [](std::string_view left, std::string_view right) {
    return host::HelpColumn(left, right, kWordColumn);
  };
  std::string text = std::string(german ? "Aufruf: " : "Usage: ") + std::string(program);
  text += german ? " [E|D] [OPTION...] mqtt[s]://[USER@]HOST[:PORT]/ROOT\n"
                   "Zeigt alle Ladegeräte, die unter ROOT/NAME/ an den Broker senden, in einer\n"
                   "Tabelle; RETURN öffnet die Seiten eines Ladegeräts (monitor --remote).\n\n"
                   "Optionen:\n"
                 : " [E|D] [OPTION...] mqtt[s]://[USER@]HOST[:PORT]/ROOT\n"
                   "Shows every charger that publishes under ROOT/NAME/ on the broker in one\n"
                   "table; RETURN opens a charger's pages (monitor --remote).\n\n"
                   "Options:\n";
  text += Column("E", german ? "englische Texte" : "English texts");
  text += Column("D", german ? "deutsche Texte (Vorgabe)" : "German texts (default)");
  text += host::LinuxWordsHelp(kFleetWords, german, kWordColumn);
  text += german ? "\nUmgebung:\n" : "\nEnvironment:\n";
  text += Column(mon::kPasswordVariable, german ? "das Broker-Passwort (ohne --password-file)"
                                                : "the broker password (without --password-file)");
  text += Column("NO_COLOR", german ? "keine Farben" : "no colours");
  text += Column("LANG", german ? "deutsche Hilfe, wenn er mit \"de\" beginnt"
                                : "German --help when it starts with \"de\"");
  text += german ? "\nExit-Codes:\n"
                   "  0   jedes geordnete Ende (F10, SIGTERM, SIGINT oder SIGHUP)\n"
                   "  2   falscher Aufruf: kein Terminal, falsche URL oder Option\n"
                   "  13  der Broker verweigert die Anmeldung (oder TLS misslingt)\n"
                 : "\nExit codes:\n"
                   "  0   every orderly end (F10, SIGTERM, SIGINT or SIGHUP)\n"
                   "  2   bad use: no terminal, a bad URL or option\n"
                   "  13  the broker refused the login (or its TLS setup failed)\n";
  return text;
}

bool MakeFleetBroker(const FleetOptions& options, const char* environmentPassword,
                     mon::BrokerOptions& broker, std::string& error) {
  if (!mon::MakeBrokerOptions(options.broker, environmentPassword, broker, error)) return false;
  if (!options.broker.clientId.empty()) return true;
  // Two views on one host must not take each other's session away.
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  std::string id = mon::DefaultClientId(host, broker.prefix);
  if (id.starts_with("monitor-")) id.replace(0, 7, "fleet");
  broker.clientId = id.substr(0, 56) + "-" + std::to_string(getpid());
  return true;
}

std::vector<std::string> PassedOnWords(const FleetOptions& options) {
  std::vector<std::string> words;
  if (options.languageGiven) words.push_back(options.english ? "E" : "D");
  const std::pair<const char*, const std::string*> files[] = {
      {"--password-file", &options.broker.passwordFile},
      {"--cafile", &options.broker.cafile},
      {"--cert", &options.broker.cert},
      {"--key", &options.broker.key}};
  for (const auto& [word, value] : files)
    if (!value->empty()) words.insert(words.end(), {word, *value});
  return words;
}

}  // namespace fleet
