#include "monitor/app/program_options.h"
#include "monitor/app/monitor_session.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "monitor/app/exit_codes.h"
#include "monitor/app/headless.h"
#include "monitor/app/headless_feed.h"
#include "monitor/app/remote_monitor.h"
#include "monitor/app/startup.h"
#include "monitor/core/settings.h"
#include "platform/dos_error.h"
#include "platform/linux_words.h"
#include "platform/program_info.h"

namespace mon {

namespace {

using LinuxWord = host::LinuxWord<ProgramOptions>;
using host::SetFlag;
using host::SetText;

template <std::string BrokerWords::*Field>
constexpr auto SetBroker =
    host::SetPartText<ProgramOptions, BrokerWords, &ProgramOptions::broker, Field>;

// A whole number of seconds from 1 to a day, or LOGSEC for the data log's interval.
bool ApplyJsonEvery(ProgramOptions& o, const std::string& value, std::string& error) {
  constexpr int kLongest = 86400;
  const auto sameLetter = [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) == b;
  };
  if (std::equal(value.begin(), value.end(), std::string_view("LOGSEC").begin(),
                 std::string_view("LOGSEC").end(), sameLetter)) {
    o.jsonEvery = kJsonEveryLogInterval;
    return true;
  }
  int seconds = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  if (ec != std::errc() || end != value.data() + value.size() || seconds < 1 ||
      seconds > kLongest) {
    error = "--json-every needs a number of seconds from 1 to 86400, or LOGSEC";
    return false;
  }
  o.jsonEvery = seconds;
  return true;
}

constexpr LinuxWord kLinuxWords[] = {
    {"--help", "", "this text", "dieser Text", SetFlag<ProgramOptions, &ProgramOptions::help>},
    {"--version", "", "the program name and version", "Programmname und Version",
     SetFlag<ProgramOptions, &ProgramOptions::version>},
    {"--headless", "", "no terminal: reception and logs only, events on stderr",
     "ohne Terminal: nur Empfang und Logs, Ereignisse auf stderr",
     SetFlag<ProgramOptions, &ProgramOptions::headless>},
    {"--json", "", "with --headless: one JSON object per report on stdout",
     "mit --headless: ein JSON-Objekt je Meldung auf stdout",
     SetFlag<ProgramOptions, &ProgramOptions::json>},
    {"--json-every", " N", "with --json: one line every N seconds (LOGSEC: the log's)",
     "mit --json: eine Zeile alle N Sekunden (LOGSEC: wie das Log)", ApplyJsonEvery},
    {"--user", " NAME", "with --headless: the user name of the on/off log (CHECKUSER)",
     "mit --headless: der Benutzername des Ein/Aus-Logs (CHECKUSER)",
     SetText<ProgramOptions, &ProgramOptions::user>},
    {"--publish", " URL",
     "with --headless: each report to a broker, URL\n"
     "mqtt[s]://[USER@]HOST[:PORT]/PREFIX",
     "mit --headless: jede Meldung an einen Broker, URL\n"
     "mqtt[s]://[USER@]HOST[:PORT]/PREFIX",
     SetBroker<&BrokerWords::url>},
    {"--remote", " URL",
     "the pages of a charger publishing to a broker (read only),\n"
     "URL as --publish; with its password and TLS words",
     "die Seiten eines Ladegeräts an einem Broker (nur lesend),\n"
     "URL wie bei --publish; mit dessen Passwort- und TLS-Wörtern",
     SetText<ProgramOptions, &ProgramOptions::remote>},
    {"--spool", " DIR", "with --publish: folder of unacknowledged reports (MQTTSPOOL)",
     "mit --publish: Ordner unbestätigter Meldungen (MQTTSPOOL)",
     SetText<ProgramOptions, &ProgramOptions::spool>},
    {"--spool-max", " SIZE", "with --publish: spool limit (64M); past it the oldest go",
     "mit --publish: Spool-Grenze (64M); darüber gehen die ältesten",
     SetText<ProgramOptions, &ProgramOptions::spoolMax>},
    {"--password-file", " FILE", "with --publish: the broker password (owner only, chmod 600)",
     "mit --publish: das Broker-Passwort (nur Eigentümer, chmod 600)",
     SetBroker<&BrokerWords::passwordFile>},
    {"--cafile", " FILE", "with mqtts://: CA certificates that the broker must match",
     "mit mqtts://: CA-Zertifikate zur Prüfung des Brokers", SetBroker<&BrokerWords::cafile>},
    {"--cert", " FILE", "with mqtts://: the client certificate (with --key)",
     "mit mqtts://: das Client-Zertifikat (mit --key)", SetBroker<&BrokerWords::cert>},
    {"--key", " FILE", "with mqtts://: the client certificate's private key",
     "mit mqtts://: der private Schlüssel des Client-Zertifikats", SetBroker<&BrokerWords::key>},
    {"--client-id", " ID", "with --publish: the MQTT client id (monitor-HOST-PREFIX)",
     "mit --publish: die MQTT-Client-ID (monitor-HOST-PREFIX)", SetBroker<&BrokerWords::clientId>},
};

// Only text for the help; nothing in this table reads the variables it names.
struct HelpRow {
  const char* name;
  const char* english;
  const char* german;
};

constexpr HelpRow kEnvironment[] = {
    {"COM1..COM4", "host device of each port (default /dev/ttyS0 to /dev/ttyS3)",
     "Gerät jeder Schnittstelle (Vorgabe /dev/ttyS0 bis /dev/ttyS3)"},
    {"DOSDRIVE_A..Z", "host folder of a DOS drive (without any, C: is /)",
     "Ordner eines DOS-Laufwerks (ohne jede Angabe ist C: gleich /)"},
    {"DOSPATH", "the DOS PATH (default: the host PATH through the drive map)",
     "der DOS-PATH (Vorgabe: der PATH über die Laufwerke)"},
    {"NO_COLOR", "no colours", "keine Farben"},
    {"CHARGER_MQTT_PASSWORD", "the broker password of --publish (without --password-file)",
     "das Broker-Passwort von --publish (ohne --password-file)"},
    {"LANG", "German --help when it starts with \"de\" (or LC_MESSAGES)",
     "deutsche Hilfe, wenn er mit \"de\" beginnt (oder LC_MESSAGES)"},
};

struct HelpTexts {
  const char* usageHead;      // the continuation lines are indented by its width
  const char* usageTails[3];  // each after the program's name
  const char* summary;
  const char* linuxHead;
  const char* wordsHead;
  const char* wordsNote;
  const char* environmentHead;
  const char* filesHead;
  const char* files;
  const char* optionFileHead;
  const char* optionFilePlaces;
  const char* optionFileRead;
  const char* optionFileNone;
  const char* exitHead;
};

const HelpTexts kEnglish = {
    "Usage: ",
    {" [WORD...]", " --headless [--json [--json-every N]] [--user NAME] [WORD...]",
     " --remote mqtt[s]://[USER@]HOST[:PORT]/PREFIX [WORD...]"},
    "Shows and logs the reports of a VKR or MORV charger on a serial port.\n",
    "Linux options:\n",
    "Option words (any case; NAME:value or NAME=value, also with a leading /):\n",
    "The option file (below) holds words too, one a line; the command line comes\n"
    "after it. Words that match nothing are ignored.\n"
    "With --headless the tags come from TAGFILE (all tags without one), LOG without\n"
    "LOGSEC writes a row per report, and an existing log file is appended to when its\n"
    "header is the same (OVERWRITE replaces it); otherwise the run refuses.\n",
    "Environment:\n",
    "Files (in the current folder unless a path is given):\n",
    "  logfile.CSV or the LOG name  data log, \";\"-separated\n"
    "  ONOFFLOG.CSV                 on/off log (CHECKUSER)\n"
    "  Protfile.DAT                 every received byte as hex text (PROTFILE)\n"
    "  LASTTAG.TAG                  the last marking, usable as TAGFILE\n",
    "Option file (the first of these that exists is read, before the command line):\n",
    "  beside the program: its path with .INI or .ini, in upper or lower case\n"
    "  ~/.config/charger-monitor/monitor.ini (in $XDG_CONFIG_HOME when it is set)\n"
    "  /etc/charger-monitor/monitor.ini\n",
    "  this start reads: ",
    "  this start reads: none (no such file exists)\n",
    "Exit codes:\n",
};

const HelpTexts kGerman = {
    "Aufruf: ",
    {" [WORT...]", " --headless [--json [--json-every N]] [--user NAME] [WORT...]",
     " --remote mqtt[s]://[USER@]HOST[:PORT]/PREFIX [WORT...]"},
    "Zeigt und protokolliert die Meldungen eines VKR- oder MORV-Ladegeräts an einer\n"
    "seriellen Schnittstelle.\n",
    "Linux-Optionen:\n",
    "Optionswörter (beliebige Schreibweise; NAME:Wert oder NAME=Wert, auch mit /):\n",
    "Die Optionsdatei (unten) enthält auch Wörter, eines je Zeile; die Befehlszeile\n"
    "folgt danach. Unbekannte Wörter werden übergangen.\n"
    "Mit --headless kommen die Tags aus TAGFILE (ohne: alle Tags), LOG ohne LOGSEC\n"
    "schreibt eine Zeile je Meldung, und an ein vorhandenes Logfile wird angehängt,\n"
    "wenn sein Kopf gleich ist (OVERWRITE ersetzt es); sonst verweigert der Lauf.\n",
    "Umgebung:\n",
    "Dateien (im aktuellen Ordner, wenn kein Pfad angegeben ist):\n",
    "  logfile.CSV oder LOG-Name    Datenlog, mit \";\" getrennt\n"
    "  ONOFFLOG.CSV                 Ein/Aus-Log (CHECKUSER)\n"
    "  Protfile.DAT                 jedes empfangene Byte als Hex-Text (PROTFILE)\n"
    "  LASTTAG.TAG                  die letzte Markierung, als TAGFILE verwendbar\n",
    "Optionsdatei (die erste vorhandene wird gelesen, vor der Befehlszeile):\n",
    "  neben dem Programm: sein Pfad mit .INI oder .ini, groß oder klein geschrieben\n"
    "  ~/.config/charger-monitor/monitor.ini (in $XDG_CONFIG_HOME, wenn gesetzt)\n"
    "  /etc/charger-monitor/monitor.ini\n",
    "  dieser Start liest: ",
    "  dieser Start liest: keine (keine davon ist vorhanden)\n",
    "Exit-Codes:\n",
};

// Shared by the three lists of the help, so that their meanings line up under each other.
constexpr size_t kWordColumn = 16;

std::string UsagePart(const HelpTexts& t, std::string_view program) {
  std::string text;
  for (const char* tail : t.usageTails) {
    text += text.empty() ? t.usageHead : std::string(std::string_view(t.usageHead).size(), ' ');
    text += std::string(program) + tail + "\n";
  }
  return text + t.summary;
}

std::string LinuxOptionsPart(const HelpTexts& t, bool german) {
  return t.linuxHead + host::LinuxWordsHelp(kLinuxWords, german, kWordColumn);
}

std::string OptionWordsPart(const HelpTexts& t, bool german) {
  std::string text = t.wordsHead;
  for (const OptionWordHelp& line : OptionWordsHelp(!german))
    text += host::HelpColumn(line.words, line.meaning, kWordColumn);
  return text + t.wordsNote;
}

std::string EnvironmentPart(const HelpTexts& t, bool german) {
  std::string text = t.environmentHead;
  for (const HelpRow& row : kEnvironment)
    text += host::HelpColumn(row.name, german ? row.german : row.english, kWordColumn);
  return text;
}

std::string OptionFilePart(const HelpTexts& t) {
  const std::string found = StartOptionFile();
  const std::string read = found.empty() ? t.optionFileNone : t.optionFileRead + found + "\n";
  return std::string(t.optionFileHead) + t.optionFilePlaces + read;
}

// --remote takes the broker words of --publish, but neither its spool nor a headless run.
std::string RemoteWordsRefusal(ProgramOptions& o) {
  if (o.remote.empty()) return "";
  if (o.headless) return "--remote does not go with --headless";
  if (!o.spool.empty() || !o.spoolMax.empty()) return "--spool and --spool-max need --publish";
  o.broker.url = o.remote;
  return "";
}

// Returns the exit code for bad use, so a caller can report and leave in one statement.
int Usage(const std::string& line) {
  std::fprintf(stderr, "monitor: %s\n", line.c_str());
  return host::kUsageExitCode;
}

// The broker words checked already; the client id one of its own for this run.
bool StartRemote(MonitorSession& session, const ProgramOptions& o, std::string& error) {
  BrokerOptions broker;
  if (!MakeBrokerOptions(o.broker, std::getenv(kPasswordVariable), broker, error)) return false;
  if (o.broker.clientId.empty()) {
    char hostName[256] = {};
    gethostname(hostName, sizeof hostName - 1);
    broker.clientId = RemoteClientId(hostName, broker.prefix, static_cast<long>(getpid()));
  }
  return PrepareRemoteMonitor(session, session.remote, broker, error);
}

}  // namespace

ProgramOptions ParseProgramOptions(int argc, const char* const* argv) {
  ProgramOptions o;
  o.words.push_back(argc > 0 ? argv[0] : "monitor");
  const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  // Other "--" words stay among the option words, where they match nothing.
  host::OtherWords other =
      host::ParseLinuxWords(kLinuxWords, args, {"--", host::OtherOptions::Keep}, o);
  o.words.insert(o.words.end(), other.rest.begin(), other.rest.end());
  o.unknown = std::move(other.unknown);
  o.error = std::move(other.error);
  if (o.error.empty() && !o.headless && (o.json || !o.user.empty()))
    o.error = std::string(o.json ? "--json" : "--user") + " needs --headless";
  if (o.error.empty() && o.jsonEvery != 0 && !o.json) o.error = "--json-every needs --json";
  if (o.error.empty() && !o.headless && !o.broker.url.empty())
    o.error = "--publish needs --headless";
  if (o.error.empty()) o.error = RemoteWordsRefusal(o);
  if (o.error.empty()) o.error = FeedWordsRefusal(o);
  return o;
}

std::string MonitorHelpText(bool german, std::string_view program) {
  const HelpTexts& t = german ? kGerman : kEnglish;
  return UsagePart(t, program) + "\n" + LinuxOptionsPart(t, german) + "\n" +
         OptionWordsPart(t, german) + "\n" + EnvironmentPart(t, german) + "\n" + t.filesHead +
         t.files + "\n" + OptionFilePart(t) + "\n" + t.exitHead + ExitCodesHelp(german);
}

int MonitorMain(int argc, const char* const* argv) {
  const ProgramOptions options = ParseProgramOptions(argc, argv);
  host::SetIoErrorExitCodes(ExitCodeOfDosError);
  if (options.help) {
    const std::string program = host::StartedName(argc > 0 ? argv[0] : nullptr, "monitor");
    std::fputs(MonitorHelpText(host::GermanHelp(), program).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs(host::VersionLine("monitor").c_str(), stdout);
    return 0;
  }
  if (!options.error.empty()) return Usage(options.error);
  for (const std::string& word : options.unknown)
    std::fprintf(stderr, "monitor: unknown option %s (ignored; see monitor --help)\n",
                 word.c_str());
  const int count = static_cast<int>(options.words.size());
  std::vector<const char*> words;
  for (const std::string& w : options.words) words.push_back(w.c_str());
  MonitorSession session;
  if (options.headless) return RunHeadless(session, options, count, words.data());
  if (!host::HasTerminal())
    return Usage(
        "needs a terminal on standard input and output; see monitor --help for --headless");
  if (!options.remote.empty()) {
    std::string error;
    if (!StartRemote(session, options, error)) return Usage(error);
  }
  return RunMonitor(session, count, words.data());
}

}  // namespace mon
