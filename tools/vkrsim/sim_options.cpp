/*
 * Turns the command line into a SimOptions by way of one table, kOptions, which the parser and the
 * help text share. ParseOptions resets the options, lets the table's handlers check and store the
 * values, and then makes sure that a sink was named unless help or version was asked for. A
 * handler refuses a value by returning false with a reason in the error string. SetSink also
 * depends on what earlier words have stored.
 */
#include "tools/vkrsim/sim_options.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "monitor/core/profile_file.h"
#include "platform/linux_words.h"
#include "tools/common/tool_options.h"

namespace vkrsim {
namespace {

// Accepts the text only as a whole: an empty text, "-1", "+5" and a number above 64 bits fail.
// "12x" fails as well, but only after out has become 12, so out means nothing after a false.
bool ToUnsigned(const std::string& text, uint64_t& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

bool ToNumber(const std::string& text, double& out) {
  // strtod would consume nothing and stop at the text's end, so without this an empty text would
  // pass as 0.
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  // The comparison refuses nan as well as negative numbers, since nan >= 0 is false.
  return end == text.c_str() + text.size() && out >= 0;
}

// "0.5,10" is split at the first comma into gapSeconds 0.5 and gapEvery 10. The upper bound on the
// count keeps the cast to int in range. gapSeconds is already stored when a bad count makes the
// call fail.
bool ParseGap(const std::string& text, SimOptions& o) {
  size_t comma = text.find(',');
  if (comma == std::string::npos) return false;
  uint64_t every = 0;
  if (!ToNumber(text.substr(0, comma), o.gapSeconds) ||
      !ToUnsigned(text.substr(comma + 1), every) || every == 0 || every > 1000000000)
    return false;
  o.gapEvery = static_cast<int>(every);
  return true;
}

// The constant false lets a handler end in "parsed || Fail(...)", where the reason is written only
// if parsing failed.
bool Fail(std::string& error, const char* text) {
  error = text;
  return false;
}

// The order of the two words does not matter: "--pty --out f" and "--out f --pty" both end with
// sink Pty, an empty target and copyFile "f".
bool SetSink(SimOptions& o, SinkKind kind, const std::string& target, std::string& error) {
  // A pty and a file: the stream goes on the pty, and what it took is kept in the file.
  const bool ptyAndFile = (o.sink == SinkKind::Pty && kind == SinkKind::File) ||
                          (o.sink == SinkKind::File && kind == SinkKind::Pty);
  // Once a pair has set copyFile, a further --out skips this branch and ends in the error below.
  if (ptyAndFile && o.copyFile.empty()) {
    // When --out came second its name is in the current word; when it came first the name was
    // stored in o.target, which is cleared only after this copy.
    o.copyFile = kind == SinkKind::File ? target : o.target;
    if (o.copyFile == "-")
      return Fail(error, "with --pty, --out needs a file: stdout tells the pty's path");
    o.sink = SinkKind::Pty;
    o.target.clear();
    return true;
  }
  // The same option given twice ends here too, since a sink is already set.
  if (o.sink != SinkKind::None) {
    error = "give only one of --pty, --device and --out (or --pty with --out)";
    return false;
  }
  o.sink = kind;
  o.target = target;
  return true;
}

// A host file, read whole.
bool LoadProfileFile(SimOptions& o, const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "--profile-file: cannot open " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  mon::LinkProfile profile;
  mon::ProfileFileError fault;
  if (!mon::ParseProfileText(text.str(), path, profile, fault)) {
    error = fault.Text(true);
    return false;
  }
  // Reached only after a successful parse, so a file that cannot be opened or parsed leaves the
  // options as they were.
  o.profileFile = path;
  o.fileProfile = std::move(profile);
  return true;
}

using Option = host::LinuxWord<SimOptions>;

bool SetProfile(SimOptions& o, const std::string& v, std::string& e) {
  if (v != "vkr" && v != "morv") return Fail(e, "--profile is vkr or morv");
  o.profile = v == "vkr" ? 1 : 2;
  return true;
}

// 600 and 32767 are themselves refused. The number is parsed into a local first, so kmConstant
// changes only when the value is in range, where the cast to int loses nothing.
bool SetKm(SimOptions& o, const std::string& v, std::string& e) {
  uint64_t km = 0;
  if (!ToUnsigned(v, km) || km <= 600 || km >= 32767)
    return Fail(e, "--km needs a whole number 601 .. 32766");
  o.kmConstant = static_cast<int>(km);
  return true;
}

// In the order of the help; -h is not in it.
// clang-format off
constexpr Option kOptions[] = {
    {"--pty", "",
     "open a pseudo-terminal; its path is the first line on stdout.\n"
     "While no program has the other side open the stream goes on\n"
     "and its bytes are lost, as on a line nobody listens to; a\n"
     "program may open the path again at any time.",
     nullptr,
     [](SimOptions& o, const std::string&, std::string& e) { return SetSink(o, SinkKind::Pty, "", e); }},
    {"--device", " PATH",
     "write to a serial device, raw 9600 baud, 8 data bits, even\n"
     "parity, 1 stop bit (with --profile-file: the file's settings)",
     nullptr,
     [](SimOptions& o, const std::string& v, std::string& e) { return SetSink(o, SinkKind::Device, v, e); }},
    {"--out", " FILE",
     "write to a file, - for stdout; with --pty: send on the pty\n"
     "and keep in FILE what the pty took, to compare with what\n"
     "arrived (bytes lost while nobody listened are not in it)",
     nullptr,
     [](SimOptions& o, const std::string& v, std::string& e) { return SetSink(o, SinkKind::File, v, e); }},
    {"--profile", " P", "vkr (default) or morv (sends a non-zero PENER)", nullptr, SetProfile},
    {"--profile-file", " F",
     "in place of --profile: play the device a monitor profile\n"
     "file describes (docs/profiles.md) with the file's line\n"
     "settings and report layout: a drive cycle for the driving\n"
     "kinds (motor speed up and down, distance, currents,\n"
     "temperatures), a charge of a standing vehicle otherwise",
     nullptr, LoadProfileFile},
    {"--km", " N",
     "motor turns per km of the drive (default 6000, as the\n"
     "monitor's KM option)",
     nullptr, SetKm},
    {"--fast", "",
     "no line pacing: as fast as the reader takes the bytes\n"
     "(pauses of --gap are kept on a pty or device, dropped in a file)",
     nullptr, host::SetFlag<SimOptions, &SimOptions::fast>},
    {"--reports", " N", "stop after N reports (not with --replay)", nullptr,
     [](SimOptions& o, const std::string& v, std::string& e) {
       return ToUnsigned(v, o.reports) || Fail(e, "--reports needs a whole number");
     }},
    {"--seconds", " N",
     "stop after N seconds of line time, at the end of the report\n"
     "under way then (a replay stops within 16 bytes of it)",
     nullptr,
     [](SimOptions& o, const std::string& v, std::string& e) {
       return ToNumber(v, o.seconds) || Fail(e, "--seconds needs a number");
     }},
    {"--noise", " P",
     "damage each report with probability P (a byte changed, a byte\n"
     "lost, or the closing frame marker changed)",
     nullptr,
     [](SimOptions& o, const std::string& v, std::string& e) {
       // ToNumber refuses only what is negative or no number, so the upper end of a probability
       // has to be checked here.
       return (ToNumber(v, o.noise) && o.noise <= 1) || Fail(e, "--noise needs a probability from 0 to 1");
     }},
    {"--gap", " S,N", "S seconds of silence after every N reports", nullptr,
     [](SimOptions& o, const std::string& v, std::string& e) {
       return ParseGap(v, o) || Fail(e, "--gap needs S,N (seconds, reports)");
     }},
    {"--hot", "",
     "the power stage overheats: T_END climbs from 20 s on; above\n"
     "115 C (about 38 s) F_OUT drops by 10 %; above 118 C from 90 s on",
     nullptr, host::SetFlag<SimOptions, &SimOptions::hot>},
    {"--seed", " N", "seed of the charge's jitter, status bits and noise (default 1)", nullptr,
     [](SimOptions& o, const std::string& v, std::string& e) {
       return ToUnsigned(v, o.seed) || Fail(e, "--seed needs a whole number");
     }},
    {"--protfile", "", "write the Protfile.DAT text form instead of bytes", nullptr,
     host::SetFlag<SimOptions, &SimOptions::protfile>},
    {"--replay", " FILE", "play back a binary capture or a Protfile.DAT text file", nullptr,
     host::SetText<SimOptions, &SimOptions::replay>},
    {"--help", "", "this text", nullptr, host::SetFlag<SimOptions, &SimOptions::help>},
    {"--version", "", "the program name and version", nullptr, host::SetFlag<SimOptions, &SimOptions::version>},
    {"-h", "", "", nullptr, host::SetFlag<SimOptions, &SimOptions::help>},
};
// clang-format on

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, SimOptions& o, std::string& error) {
  // Without the reset a second call with the same object would still hold the first call's sink,
  // and SetSink would refuse the new one as a duplicate.
  o = SimOptions{};
  // Every word is an option: the simulator reads no file of its own.
  const host::OtherWords other = host::ParseLinuxWords(kOptions, args, tools::kToolWords, o);
  // An error from the table's parsing takes precedence; a leftover word is reported only when
  // there is none, and of several the first is named.
  error = other.error;
  if (error.empty() && !other.rest.empty()) error = host::UnknownOptionError(other.rest.front());
  if (!error.empty()) return false;
  // This can be judged only after all words are read, because --help or --version may follow or
  // replace the sink.
  if (!o.help && !o.version && o.sink == SinkKind::None) {
    error = "give one of --pty, --device PATH or --out FILE";
    return false;
  }
  return true;
}

// The usage line names --out twice, as the copy next to --pty and as a sink of its own. Only the
// second offers "-", since SetSink refuses stdout beside a pty.
std::string HelpText(std::string_view program) {
  return tools::ToolHelp(program, " (--pty [--out FILE] | --device PATH | --out FILE|-) [options]",
                         "Sends the report stream of a VKR or MORV charger, or of a device that a\n"
                         "profile file describes.\n",
                         kOptions,
                         "SIGINT and SIGTERM end the program cleanly with exit code 0.\n");
}

}  // namespace vkrsim
