#include "tools/vkrsim/sim_options.h"

#include <charconv>
#include <cstdlib>

namespace vkrsim {
namespace {

bool ToUnsigned(const std::string& text, uint64_t& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

bool ToNumber(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && out >= 0;
}

bool ParseGap(const std::string& text, SimOptions& o) {
  size_t comma = text.find(',');
  if (comma == std::string::npos) return false;
  uint64_t every = 0;
  if (!ToNumber(text.substr(0, comma), o.gapSeconds) || !ToUnsigned(text.substr(comma + 1), every) ||
      every == 0 || every > 1000000000)
    return false;
  o.gapEvery = static_cast<int>(every);
  return true;
}

bool SetSink(SimOptions& o, SinkKind kind, const std::string& target, std::string& error) {
  if (o.sink != SinkKind::None) {
    error = "give only one of --pty, --device and --out";
    return false;
  }
  o.sink = kind;
  o.target = target;
  return true;
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, SimOptions& o, std::string& error) {
  o = SimOptions{};
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    bool ok = true;
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--pty") {
      ok = SetSink(o, SinkKind::Pty, "", error);
    } else if (a == "--device") {
      ok = value(v) && SetSink(o, SinkKind::Device, v, error);
    } else if (a == "--out") {
      ok = value(v) && SetSink(o, SinkKind::File, v, error);
    } else if (a == "--profile") {
      if (!value(v)) return false;
      if (v == "vkr") o.profile = 1;
      else if (v == "morv") o.profile = 2;
      else ok = (error = "--profile is vkr or morv", false);
    } else if (a == "--fast") {
      o.fast = true;
    } else if (a == "--reports") {
      if (!value(v)) return false;
      ok = ToUnsigned(v, o.reports) || (error = "--reports needs a whole number", false);
    } else if (a == "--seconds") {
      if (!value(v)) return false;
      ok = ToNumber(v, o.seconds) || (error = "--seconds needs a number", false);
    } else if (a == "--noise") {
      if (!value(v)) return false;
      ok = (ToNumber(v, o.noise) && o.noise <= 1) ||
           (error = "--noise needs a probability from 0 to 1", false);
    } else if (a == "--gap") {
      if (!value(v)) return false;
      ok = ParseGap(v, o) || (error = "--gap needs S,N (seconds, reports)", false);
    } else if (a == "--hot") {
      o.hot = true;
    } else if (a == "--seed") {
      if (!value(v)) return false;
      ok = ToUnsigned(v, o.seed) || (error = "--seed needs a whole number", false);
    } else if (a == "--protfile") {
      o.protfile = true;
    } else if (a == "--replay") {
      ok = value(o.replay);
    } else {
      error = "unknown option " + a;
      ok = false;
    }
    if (!ok) return false;
  }
  if (!o.help && o.sink == SinkKind::None) {
    error = "give one of --pty, --device PATH or --out FILE";
    return false;
  }
  return true;
}

std::string HelpText() {
  return
      "usage: vkrsim (--pty | --device PATH | --out FILE|-) [options]\n"
      "Sends the report stream of a VKR or MORV charger.\n"
      "\n"
      "  --pty            open a pseudo-terminal; its path is the first line on stdout.\n"
      "                   While no program has the other side open the stream goes on\n"
      "                   and its bytes are lost, as on a line nobody listens to; a\n"
      "                   program may open the path again at any time.\n"
      "  --device PATH    write to a serial device, raw 9600 baud, 8 data bits, even\n"
      "                   parity, 1 stop bit\n"
      "  --out FILE       write to a file, - for stdout\n"
      "  --profile P      vkr (default) or morv (sends a non-zero PENER)\n"
      "  --fast           no line pacing: as fast as the reader takes the bytes\n"
      "                   (pauses of --gap are kept on a pty or device, dropped in a file)\n"
      "  --reports N      stop after N reports (not with --replay)\n"
      "  --seconds N      stop after N seconds of line time\n"
      "  --noise P        damage each report with probability P (a byte changed, a byte\n"
      "                   lost, or the closing frame marker changed)\n"
      "  --gap S,N        S seconds of silence after every N reports\n"
      "  --hot            the power stage overheats: T_END above 115 C with F_OUT more\n"
      "                   than 5 % down from 20 s on, then above 118 C from 90 s on\n"
      "  --seed N         seed of the charge's jitter, status bits and noise (default 1)\n"
      "  --protfile       write the Protfile.DAT text form instead of bytes\n"
      "  --replay FILE    play back a binary capture or a Protfile.DAT text file\n"
      "  --help           this text\n"
      "\n"
      "SIGINT and SIGTERM end the program cleanly with exit code 0.\n";
}

}  // namespace vkrsim
