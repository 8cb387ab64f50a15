// The programs without a terminal, end to end: the headless monitor on the simulator's pty
// (data log, on/off log, JSON lines, event lines, the temperature test), the refusals of bad
// use, the end at once without a terminal, and --help and --version.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "monitor/core/profiles.h"
#include "monitor/core/settings.h"
#include "platform/cp437.h"
#include "tests/e2e/monitor_e2e_support.h"
#include "tests/e2e/sent_reports.h"

namespace {

using e2e::TempFolder;
namespace fs = std::filesystem;

// The simulator and the computed list of sent values use the same seed, which is what lets a test
// know the values a log or a JSON line must hold.
constexpr int kSeed = 11;
constexpr int kWaitMs = 30000;  // far above what any step needs; only a fault reaches it

// A program with stdin from /dev/null and stdout (or the descriptor given) and stderr into
// files of the work folder.
class Program {
 public:
  // Starts the program at once: the parent empties the output files and forks, the child sets up
  // folder, environment and descriptors and then becomes the program. A descriptor given for
  // stdout takes the place of the file, and Stdout() then reads an empty text.
  Program(const std::string& program, const std::vector<std::string>& args, const TempFolder& work,
          const std::vector<std::pair<std::string, std::string>>& env = {}, int stdoutFd = -1)
      : outPath_(work.File("stdout.txt")), errPath_(work.File("stderr.txt")) {
    std::vector<std::string> all{e2e::BuildPath(program)};
    all.insert(all.end(), args.begin(), args.end());
    // Emptied here, not in the child, so that no wait can see the words of an earlier run.
    e2e::WriteWholeFile(outPath_, "");
    e2e::WriteWholeFile(errPath_, "");
    pid_ = fork();
    if (pid_ == 0) {
      // The codes 126 here and 127 after execv follow the shell's custom, so a program that could
      // not be started shows up as an exit code none of these tests expects.
      if (chdir(work.Path().c_str()) != 0) _exit(126);
      // Set after the fork, so the environment of the test process stays as it was for the next
      // program.
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      Redirect("/dev/null", O_RDONLY, STDIN_FILENO);
      if (stdoutFd >= 0) {
        // The copy made by dup2 does not carry the close-on-exec flag, so it outlives execv even
        // when the given descriptor itself is closed there.
        dup2(stdoutFd, STDOUT_FILENO);
      } else {
        Redirect(outPath_, O_WRONLY, STDOUT_FILENO);
      }
      Redirect(errPath_, O_WRONLY, STDERR_FILENO);
      std::vector<char*> argv;
      // The pointers lead into the strings of all, which must not change between here and execv.
      for (std::string& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      // _exit and not exit: the child is a copy of the test process and must not flush its buffers
      // or run its exit handlers.
      _exit(127);
    }
  }
  // A test that leaves early through an ASSERT must not leave its program running. SIGKILL cannot
  // be caught, so the waitpid after it does not hang, and the ended_ flag keeps a number already
  // given back to the system from being signalled.
  ~Program() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // A copy would end and reap the same process a second time.
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Waits until the test holds (checked every 50 ms); false at the deadline.
  static bool WaitUntil(const std::function<bool()>& done, int timeoutMs = kWaitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The test is asked before the clock, so it runs at least once even with a timeout of 0, and
    // once more after the last sleep before false is returned.
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }
  // Reads the whole file anew at each check; the text may have come at any time since the start,
  // also before this call.
  bool WaitForStderr(const std::string& text, int timeoutMs = kWaitMs) const {
    return WaitUntil([&] { return Stderr().find(text) != std::string::npos; }, timeoutMs);
  }
  void Signal(int sig) const { kill(pid_, sig); }
  // The exit code; -1 when the program did not end by itself in time or ended by a signal.
  int Wait(int timeoutMs = kWaitMs) {
    // Polls with WNOHANG, which gives 0 while the program still runs. After a timeout ended_ stays
    // false and the destructor kills the program. Meant for one call per program: once the child
    // is reaped, another call would find none and run to its deadline.
    int status = 0;
    const bool ended =
        WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, timeoutMs);
    if (!ended) return -1;
    ended_ = true;
    // The -1 alone would look like a timeout, so the signal is noted as a failure with its number.
    if (WIFSIGNALED(status)) ADD_FAILURE() << "ended by signal " << WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Stdout() const { return e2e::ReadWholeFile(outPath_); }
  std::string Stderr() const { return e2e::ReadWholeFile(errPath_); }

 private:
  // Neither creates nor empties: the constructor has already made the files. If the open fails,
  // the descriptor stays what it was.
  static void Redirect(const std::string& path, int flags, int fd) {
    int f = open(path.c_str(), flags, 0644);
    if (f >= 0) dup2(f, fd);
  }
  std::string outPath_, errPath_;
  pid_t pid_ = -1;
  bool ended_ = false;
};

// A line break at the end adds no empty line, while a last line without one still counts: two
// lines come out of "a\nb" and of "a\nb\n".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The report lines of JSON output: the status lines left out.
std::vector<std::string> ReportLines(const std::string& text) {
  std::vector<std::string> reports;
  for (const std::string& line : Lines(text))
    if (line.find("\"status\": {") == std::string::npos) reports.push_back(line);
  return reports;
}

// The digits after the point of a value in a JSON line as written; -1 without a point.
int DecimalsOf(const std::string& line, const std::string& name) {
  const size_t at = line.find("\"" + name + "\": ");
  if (at == std::string::npos) return -1;
  // The 4 covers the two quotes, the colon and the blank around the name. For "U_BATT": 144.81,
  // the start is the 1; the point stands 3 further on and the comma 6, and 6 - 3 - 1 gives 2
  // decimals.
  const size_t start = at + name.size() + 4;
  const size_t end = line.find_first_of(",}", start);
  const size_t point = line.find('.', start);
  // A point beyond the end belongs to a later member: a value written as 17 before one written as
  // 1.5 has none of its own.
  if (point == std::string::npos || point > end) return -1;
  return static_cast<int>(end - point - 1);
}

// The lines of the text that contain the word.
int CountLines(const std::string& text, const std::string& word) {
  // Each line adds at most 1, however often the word stands in it.
  int n = 0;
  for (const std::string& line : Lines(text)) n += line.find(word) != std::string::npos;
  return n;
}

// Event lines start with an ISO 8601 local time and its UTC offset.
bool StampedEventLine(const std::string& line) {
  // The stamp fills places 0 to 24 and a blank stands at 25. The event text therefore begins at
  // 26, which is where the tests below cut with substr(26).
  if (line.size() < 26 || line[25] != ' ') return false;
  // In the shape a 9 stands for a digit and the + for either sign of the offset; the other
  // characters must be there as written.
  const std::string shape = "9999-99-99T99:99:99+99:99";
  for (size_t i = 0; i < shape.size(); ++i) {
    const char c = line[i];
    const bool ok = shape[i] == '9' ? (c >= '0' && c <= '9')
                                    : (shape[i] == '+' ? (c == '+' || c == '-') : c == shape[i]);
    if (!ok) return false;
  }
  return true;
}

// Output of a shell command.
std::string ShellOutput(const std::string& command) {
  // Only the command's standard output is taken, and its exit code is dropped. A command that
  // fails shows as an empty or short text, which the callers compare with what they expect.
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// One work folder and at most one simulator serve each test; the monitors are started by the test,
// often several in turn. Members go in reverse order, so the simulator ends before its folder is
// removed.
class HeadlessE2E : public testing::Test {
 protected:
  // An ASSERT in here leaves only this helper, so the tests wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop as well.
  void StartSimulator(const std::vector<std::string>& options) {
    sim_ = e2e::SeededSimulator(kSeed, options);
    ASSERT_FALSE(sim_->Pty().empty());
  }
  std::unique_ptr<Program> StartMonitor(const std::vector<std::string>& args, int stdoutFd = -1) {
    // Without a simulator both ports lead to /dev/null. That is enough for runs that end before
    // the port is opened, and it is the very case of the test of a port that cannot be opened.
    const std::string pty = sim_ ? sim_->Pty() : "/dev/null";
    return std::make_unique<Program>(
        "monitor/monitor", args, work_,
        std::vector<std::pair<std::string, std::string>>{{"COM1", pty}, {"COM2", pty}}, stdoutFd);
  }
  // The header counts too: 4 means the header and three rows.
  size_t LogRows(const std::string& name) const {
    const size_t lines = e2e::SplitCrLfLines(e2e::ReadWholeFile(work_.File(name))).lines.size();
    return lines;
  }
  // The values of the rows below the header (the time stamp left out).
  static std::vector<std::vector<std::string>> RowValues(const std::vector<std::string>& lines,
                                                         size_t first) {
    std::vector<std::vector<std::string>> rows;
    // Starting at first skips the header, and the time stamp goes because it is the clock of the
    // run and cannot be known beforehand; the other fields can.
    for (size_t i = first; i < lines.size(); ++i) {
      std::vector<std::string> fields = e2e::SplitFields(lines[i]);
      EXPECT_EQ(fields.front().size(), 8u) << lines[i];  // hh:mm:ss
      fields.erase(fields.begin());
      rows.push_back(fields);
    }
    return rows;
  }
  TempFolder work_;
  std::unique_ptr<e2e::SimulatorProcess> sim_;
};

TEST_F(HeadlessE2E, LogWithTagFileStoppedBySigtermIsCompleteAndHoldsTheSentValues) {
  // The tag file names I_BATT before U_BATT, yet the header expected below has U_BATT first: the
  // file chooses the tags but does not order the columns.
  e2e::WriteWholeFile(work_.File("SEL.TAG"), "I_BATT\r\nU_BATT\r\n");
  ASSERT_NO_FATAL_FAILURE(StartSimulator({}));
  auto monitor = StartMonitor({"--headless", "E", "LOG:DATA", "LOGSEC:1", "TAGFILE:SEL",
                               "CHECKUSER", "--user", "J\xC3\xB6rg"});
  // Waits for rows in the file and not for a fixed time, so a slow machine only takes longer.
  ASSERT_TRUE(Program::WaitUntil([&] { return LogRows("DATA.CSV") >= 4; })) << monitor->Stderr();
  monitor->Signal(SIGTERM);
  EXPECT_EQ(monitor->Wait(), 0) << monitor->Stderr();

  const std::string text = e2e::ReadWholeFile(work_.File("DATA.CSV"));
  const e2e::FileLines file = e2e::SplitCrLfLines(text);
  // Stopped in the midst of logging, the file must still end with a whole line.
  EXPECT_TRUE(file.complete) << text;
  ASSERT_GE(file.lines.size(), 4u) << text;
  EXPECT_EQ(file.lines[0], "ZEIT;U_BATT;I_BATT") << text;
  EXPECT_EQ(CountLines(text, "ZEIT"), 1) << text;
  // The expected texts are computed from the seed, so a wrong column, a wrong rounding or a value
  // out of its order would show.
  EXPECT_TRUE(e2e::RowsFollowStream(RowValues(file.lines, 1),
                                    e2e::SentTexts({"U_BATT", "I_BATT"}, 600, kSeed)))
      << text;

  // The on/off log: one whole period with the name from --user (CP437 in the file).
  const e2e::FileLines onOff = e2e::SplitCrLfLines(e2e::ReadWholeFile(work_.File("ONOFFLOG.CSV")));
  // One header line and one period: a single start and stop must give a single row.
  ASSERT_EQ(onOff.lines.size(), 2u);
  // The name is given in UTF-8, where the umlaut is C3 B6, and stands in the file as the one CP437
  // byte 94. With 0 as its start, rfind looks only at the beginning of the line.
  EXPECT_EQ(onOff.lines[1].rfind("J\x94rg;", 0), 0u) << onOff.lines[1];
  EXPECT_EQ(e2e::SplitFields(onOff.lines[1]).size(), 25u) << onOff.lines[1];
  EXPECT_NE(onOff.lines[1].find(";Off;"), std::string::npos) << onOff.lines[1];

  // Events, one stamped line each, and none per report; nothing drawn on stdout.
  const std::string err = monitor->Stderr();
  for (const std::string& line : Lines(err)) EXPECT_TRUE(StampedEventLine(line)) << line;
  EXPECT_EQ(CountLines(err, "port opened: COM1 (" + sim_->Pty() + ")"), 1) << err;
  EXPECT_EQ(CountLines(err, "first report, profile VKR"), 1) << err;
  EXPECT_EQ(CountLines(err, " device on"), 1) << err;
  EXPECT_EQ(CountLines(err, " device off"), 1) << err;
  EXPECT_EQ(CountLines(err, "end, exit code 0"), 1) << err;
  // The five events checked above leave room for one more; a line for each report would go well
  // past that.
  EXPECT_LE(Lines(err).size(), 6u) << err;
  EXPECT_EQ(monitor->Stdout(), "");
  // Nobody marked anything, so there is no marking to keep.
  EXPECT_EQ(work_.Entries(), (std::vector<std::string>{"DATA.CSV", "ONOFFLOG.CSV", "SEL.TAG",
                                                       "stderr.txt", "stdout.txt"}));
}

TEST_F(HeadlessE2E, ExistingLogIsAppendedToOnlyUnderTheSameHeader) {
  // A header and one row that no run of this test can have written, so its survival shows that the
  // old content was kept.
  const std::string old = "ZEIT;U_BATT;I_BATT\r\n10:00:00;1.00;2.000\r\n";
  // A case with a refusal has exit code 2 and must leave the file as it was; the others run until
  // they are stopped. startsWith is the whole old text where rows are appended and only the header
  // where the file begins anew.
  struct Case {
    const char* name;
    std::string existing;
    std::vector<std::string> words;
    int exitCode;
    std::string startsWith;  // of the file afterwards
    const char* refusal;     // the line on stderr
  } cases[] = {
      {"same header", old, {}, 0, old, nullptr},
      {"other header",
       "ZEIT;U_BATT\r\n10:00:00;1.00\r\n",
       {},
       2,
       "ZEIT;U_BATT\r\n10:00:00;1.00\r\n",
       "monitor: the log file DATA.CSV has another header (ZEIT;U_BATT); OVERWRITE replaces it, "
       "or give another LOG name\n"},
      {"no header",
       "some;thing\r\n",
       {},
       2,
       "some;thing\r\n",
       "monitor: the log file DATA.CSV has no header line; OVERWRITE replaces it\n"},
      {"OVERWRITE", "ZEIT;U_BATT\r\n", {"OVERWRITE"}, 0, "ZEIT;U_BATT;I_BATT\r\n", nullptr},
      {"empty file", "", {}, 0, "ZEIT;U_BATT;I_BATT\r\n", nullptr},
  };
  e2e::WriteWholeFile(work_.File("SEL.TAG"), "U_BATT\r\nI_BATT\r\n");
  ASSERT_NO_FATAL_FAILURE(StartSimulator({}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each case. The monitor of the case before has ended by then, since Wait
    // came first.
    e2e::WriteWholeFile(work_.File("DATA.CSV"), c.existing);
    std::vector<std::string> words{"--headless", "LOG:DATA", "LOGSEC:1", "TAGFILE:SEL"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    auto monitor = StartMonitor(words);
    if (c.exitCode == 0) {
      // Counts the lines that must stand before the new rows. For the same header that is 2, so
      // the wait is for 4; for a file begun anew it is 1, so the wait is for 3.
      const size_t before = e2e::SplitCrLfLines(c.startsWith).lines.size();
      ASSERT_TRUE(Program::WaitUntil([&] { return LogRows("DATA.CSV") >= before + 2; }))
          << monitor->Stderr();
      monitor->Signal(SIGTERM);
    }
    EXPECT_EQ(monitor->Wait(), c.exitCode) << monitor->Stderr();
    const std::string text = e2e::ReadWholeFile(work_.File("DATA.CSV"));
    EXPECT_EQ(text.rfind(c.startsWith, 0), 0u) << text;
    if (c.refusal) {
      // Equal as a whole, not only at the start: a refusal may not add even one row.
      EXPECT_EQ(text, c.existing);
      EXPECT_EQ(monitor->Stderr(), c.refusal);
    } else {
      // An appended file must not get a second header in its middle.
      EXPECT_EQ(CountLines(text, "ZEIT"), 1) << text;
      EXPECT_TRUE(e2e::SplitCrLfLines(text).complete) << text;
    }
  }
}

// No simulator is started, so the ports lead to /dev/null. A run that got as far as opening one
// would end with 12, as another test shows, and not with 2.
TEST_F(HeadlessE2E, BadUseEndsAtOnceWithTwoAndTouchesNoFile) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--headless", "?"}, "monitor: --headless shows no parameter help"},
      {{"--headless", "E", "HELP", "CHECKUSER"}, "monitor: --headless shows no parameter help"},
      {{"--headless", "LOG", "TAGFILE:NONE"}, "monitor: the tag file NONE.TAG cannot be read"},
      {{"--json"}, "monitor: --json needs --headless"},
      {{"--headless", "--user"}, "monitor: --user needs a value"},
  };
  for (const auto& [words, line] : cases) {
    SCOPED_TRACE(words.back());
    auto monitor = StartMonitor(words);
    EXPECT_EQ(monitor->Wait(), 2);
    const std::vector<std::string> err = Lines(monitor->Stderr());
    ASSERT_EQ(err.size(), 1u) << monitor->Stderr();
    // Only the start of the line is compared, so the message may go on with more advice.
    EXPECT_EQ(err[0].rfind(line, 0), 0u) << err[0];
    // These two files come from the test itself: neither a log nor an on/off log may be made
    // before the words are accepted.
    EXPECT_EQ(work_.Entries(), (std::vector<std::string>{"stderr.txt", "stdout.txt"}));
  }
}

TEST_F(HeadlessE2E, JsonLinesParseAndCarryTheSentValues) {
  ASSERT_NO_FATAL_FAILURE(StartSimulator({}));
  auto monitor = StartMonitor({"--headless", "--json"});
  ASSERT_TRUE(Program::WaitUntil([&] { return Lines(monitor->Stdout()).size() >= 4; }))
      << monitor->Stderr();
  monitor->Signal(SIGTERM);
  EXPECT_EQ(monitor->Wait(), 0) << monitor->Stderr();
  const std::string out = work_.File("stdout.txt");
  // Counted after the end, when no more lines can come, and without the status lines, which have
  // no values.
  const size_t lines = ReportLines(monitor->Stdout()).size();

  // jq parses every line and takes the members apart.
  const std::string heads = ShellOutput(
      "jq -r 'select(has(\"values\")) | [.port, .device, .profile, (.time | "
      "test(\"^[0-9]{4}-[0-9]{2}-"
      "[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[.][0-9]{3}[+-][0-9]{2}:[0-9]{2}$\"))] "
      "| @tsv' " +
      e2e::ShellQuote(out));
  // jq stops at text it cannot parse, so a broken line shows as a smaller count than that of the
  // report lines.
  ASSERT_EQ(Lines(heads).size(), lines) << heads;
  for (const std::string& line : Lines(heads))
    EXPECT_EQ(line, "COM1\t" + sim_->Pty() + "\tVKR\ttrue");

  // Without a tag file every tag of the profile, named as the table names them.
  const mon::LinkProfile profile = mon::VkrProfile();
  std::string names;
  // The table is read from 1 up to and including tagCount. Places without a name are passed over
  // and must be missing from the JSON as well.
  for (int s = 1; s <= profile.tagCount; ++s)
    if (!profile.table[s].name.empty()) names += host::Cp437ToUtf8(profile.table[s].name) + "\n";
  const std::string first =
      ShellOutput("head -n 1 " + e2e::ShellQuote(out) + " | jq -r '.values | keys_unsorted[]'");
  // keys_unsorted keeps the order of the text, so this compares the order of the tags as well as
  // their names.
  EXPECT_EQ(first, names);

  // Each value with the decimals of its picture, as the page shows it ("####.##", "####.###").
  for (const std::string& line : ReportLines(monitor->Stdout())) {
    EXPECT_EQ(DecimalsOf(line, "U_BATT"), 2) << line;
    EXPECT_EQ(DecimalsOf(line, "I_BATT"), 3) << line;
  }
  const std::string values =
      ShellOutput("jq -r 'select(has(\"values\")) | [.values.U_BATT, .values.I_BATT] | @tsv' " +
                  e2e::ShellQuote(out));
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : Lines(values)) {
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    // jq may write a number without its closing zeros, 144.80 as 144.8. Both are put through their
    // pictures again before they are compared with the sent texts.
    rows.push_back({e2e::PictureText(std::stod(line.substr(0, tab)), "####.##"),
                    e2e::PictureText(std::stod(line.substr(tab + 1)), "####.###")});
  }
  ASSERT_EQ(rows.size(), lines);
  EXPECT_TRUE(e2e::RowsFollowStream(rows, e2e::SentTexts({"U_BATT", "I_BATT"}, 600, kSeed)))
      << values;
  EXPECT_EQ(work_.Entries(), (std::vector<std::string>{"stderr.txt", "stdout.txt"}));
}

// Milliseconds of the day of a JSON line's time; -1 without one.
int64_t JsonMillisOfDay(const std::string& line) {
  const std::string head = "{\"time\": \"";
  // The 23 are the characters of a date, the T and a time with milliseconds.
  if (!line.starts_with(head) || line.size() < head.size() + 23) return -1;
  int h, m, sec, ms;
  // The 11 steps over the date and the T. A time of 01:02:03.004 gives ((1 * 60 + 2) * 60 + 3) *
  // 1000 + 4 = 3723004.
  if (std::sscanf(line.c_str() + head.size() + 11, "%2d:%2d:%2d.%3d", &h, &m, &sec, &ms) != 4)
    return -1;
  return ((int64_t{h} * 60 + m) * 60 + sec) * 1000 + ms;
}

TEST_F(HeadlessE2E, JsonEveryThinsTheLinesToOneAnInterval) {
  ASSERT_NO_FATAL_FAILURE(StartSimulator({}));
  // Two ways to ask for the same 2 s: as a number, and as the word that takes over the interval of
  // the data log. Both must pass the same bounds.
  const std::vector<std::vector<std::string>> cases = {
      {"--json-every", "2"},
      {"--json-every", "LOGSEC", "LOGSEC:2"},
  };
  for (const std::vector<std::string>& words : cases) {
    SCOPED_TRACE(words[1]);
    std::vector<std::string> args{"--headless", "--json"};
    args.insert(args.end(), words.begin(), words.end());
    auto monitor = StartMonitor(args);
    ASSERT_TRUE(Program::WaitUntil([&] { return Lines(monitor->Stdout()).size() >= 4; }))
        << monitor->Stderr();
    monitor->Signal(SIGTERM);
    EXPECT_EQ(monitor->Wait(), 0) << monitor->Stderr();
    const std::vector<std::string> lines = ReportLines(monitor->Stdout());
    // Starts at 1, because each line is measured against the one before it.
    for (size_t i = 1; i < lines.size(); ++i) {
      // A line at the first report of each interval: 2 s apart, give or take a report.
      const int64_t step = JsonMillisOfDay(lines[i]) - JsonMillisOfDay(lines[i - 1]);
      EXPECT_GE(step, 1500) << lines[i];
      EXPECT_LE(step, 2600) << lines[i];
    }
  }
}

// The numbers of a status line, or of a "line quality:" event.
struct Quality {
  long reports = -1, invalid = -1, resyncs = -1, skipped = -1;
};
// Understands both forms with one result, so the JSON line and the event can be compared number by
// number. Text in front of the numbers, such as the time stamp, is skipped by searching for the
// beginning first.
Quality StatusOf(const std::string& line) {
  Quality q;
  const size_t status = line.find("\"status\": {");
  const size_t told = line.find("line quality: ");
  const bool read =
      status != std::string::npos
          ? std::sscanf(line.c_str() + status,
                        "\"status\": {\"reports\": %ld, \"invalid\": %ld, \"resyncs\": %ld, "
                        "\"skipped_bytes\": %ld",
                        &q.reports, &q.invalid, &q.resyncs, &q.skipped) == 4
          : told != std::string::npos &&
                std::sscanf(
                    line.c_str() + told,
                    "line quality: %ld reports, %ld invalid, %ld resyncs, %ld bytes skipped",
                    &q.reports, &q.invalid, &q.resyncs, &q.skipped) == 4;
  // sscanf may have filled some of the numbers before it stopped; a partly read line gives the
  // untouched -1 values.
  return read ? q : Quality{};
}

TEST_F(HeadlessE2E, LineQualityIsToldOnStderrAndAsAJsonStatusLine) {
  // One report in five damaged.
  ASSERT_NO_FATAL_FAILURE(StartSimulator({"--noise", "0.2"}));
  auto monitor = StartMonitor({"--headless", "--json"});
  // With one report in five damaged, 25 good lines stand for some 31 reports sent, about six of
  // them damaged, so the counters below have something to count.
  ASSERT_TRUE(Program::WaitUntil([&] { return Lines(monitor->Stdout()).size() >= 25; }))
      << monitor->Stderr();
  monitor->Signal(SIGTERM);
  EXPECT_EQ(monitor->Wait(), 0) << monitor->Stderr();
  std::vector<std::string> lines = Lines(monitor->Stdout());
  ASSERT_FALSE(lines.empty());
  const std::string last = lines.back();
  // Taken off so that only the lines before it are left, which must all be reports.
  lines.pop_back();
  // The status line ends the output; jq tells it from a report by its member.
  const Quality status = StatusOf(last);
  ASSERT_GE(status.reports, 0) << last;
  EXPECT_EQ(ShellOutput("tail -n 1 " + e2e::ShellQuote(work_.File("stdout.txt")) +
                        " | jq -r 'has(\"status\"), has(\"values\")'"),
            "true\nfalse\n");
  // Each counted report has its line: the damaged ones are in the other counters and gave none.
  EXPECT_EQ(status.reports, static_cast<long>(lines.size()));
  for (const std::string& line : lines)
    EXPECT_EQ(line.find("\"status\""), std::string::npos) << line;
  EXPECT_GT(status.invalid, 0);
  EXPECT_GT(status.resyncs, 0);
  EXPECT_GT(status.skipped, 0);

  // The same numbers on stderr, just before the end.
  const std::vector<std::string> err = Lines(monitor->Stderr());
  // Must hold before the next line, where size() - 2 would wrap around for fewer than two lines.
  ASSERT_GE(err.size(), 2u);
  const Quality told = StatusOf(err[err.size() - 2]);
  EXPECT_EQ(told.reports, status.reports) << monitor->Stderr();
  EXPECT_EQ(told.invalid, status.invalid);
  EXPECT_EQ(told.resyncs, status.resyncs);
  EXPECT_EQ(told.skipped, status.skipped);
}

TEST_F(HeadlessE2E, EverySignalOfAnOrderlyEndRunsTheExitSequence) {
  ASSERT_NO_FATAL_FAILURE(StartSimulator({}));
  // The four runs share one folder on purpose: the on/off log grows from run to run and is checked
  // after the last.
  for (int sig : {SIGINT, SIGHUP, SIGTERM, SIGQUIT}) {
    SCOPED_TRACE(sig);
    auto monitor = StartMonitor({"--headless", "CHECKUSER"});
    // The signal waits until the device is on; otherwise there would be no open period for the end
    // to close.
    ASSERT_TRUE(monitor->WaitForStderr("first report, profile VKR")) << monitor->Stderr();
    monitor->Signal(sig);
    EXPECT_EQ(monitor->Wait(), 0) << monitor->Stderr();
    const std::string err = monitor->Stderr();
    EXPECT_EQ(CountLines(err, " device off"), 1) << err;
    EXPECT_TRUE(err.ends_with(" end, exit code 0\n")) << err;
  }
  // Each run one whole period, the name empty without --user; a new run adds an empty line.
  const e2e::FileLines onOff = e2e::SplitCrLfLines(e2e::ReadWholeFile(work_.File("ONOFFLOG.CSV")));
  // One header, four periods and an empty line before each of the last three: 1 + 4 + 3 = 8. The
  // periods stand at 1, 3, 5 and 7.
  ASSERT_EQ(onOff.lines.size(), 8u);
  EXPECT_TRUE(onOff.complete);
  for (size_t i : {1, 3, 5, 7}) {
    // A line that begins with the separator has an empty first field, the name.
    EXPECT_EQ(onOff.lines[i].rfind(";", 0), 0u) << onOff.lines[i];
    EXPECT_NE(onOff.lines[i].find(";Off;"), std::string::npos) << onOff.lines[i];
  }
  for (size_t i : {2, 4, 6}) EXPECT_EQ(onOff.lines[i], "");
}

TEST_F(HeadlessE2E, APortThatCannotBeOpenedIsTold) {
  auto monitor = StartMonitor({"--headless", "LOG"});  // COM1 is /dev/null, no tty
  // The end comes without a signal and has a code of its own, apart from the 2 of bad use.
  EXPECT_EQ(monitor->Wait(), 12);
  const std::vector<std::string> err = Lines(monitor->Stderr());
  ASSERT_EQ(err.size(), 1u) << monitor->Stderr();
  EXPECT_TRUE(StampedEventLine(err[0])) << err[0];
  // The message names the port, the device behind it and the reason, so the user can see which of
  // them to change.
  EXPECT_EQ(
      err[0].substr(26),
      "**ERROR: Async_Open failed: COM1 (/dev/null): no UART: /dev/null is not a serial device");
  // As on the screen the data log is made before the port is opened.
  EXPECT_EQ(work_.Entries(), (std::vector<std::string>{"logfile.CSV", "stderr.txt", "stdout.txt"}));
}

TEST_F(HeadlessE2E, RowsThatAFullDiskDoesNotTakeAreTold) {
  const std::string small = work_.File("SMALL");
  fs::create_directory(small);
  // Mounting needs rights that an ordinary user or a container may lack; the test is then skipped
  // and not failed.
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "no tmpfs mount here";
  // Unmounts however the test is left, also through an ASSERT. The monitor is declared later and
  // so ends first, and the work folder belongs to the fixture and is removed after both.
  // MNT_DETACH lets the unmount succeed even while a file there is still open.
  struct Unmount {
    std::string path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{small};
  // Two pages left: a few dozen rows of every tag.
  e2e::WriteWholeFile(small + "/FILL", std::string(14 * 4096, 'x'));
  ASSERT_NO_FATAL_FAILURE(StartSimulator({}));
  // The JSON lines count the reports.
  auto monitor = StartMonitor({"--headless", "--json", "LOG:SMALL\\DATA"});
  ASSERT_TRUE(monitor->WaitForStderr("data-log rows lost: 1, 1 in all")) << monitor->Stderr();
  // Five more reports, and their rows lost too.
  const size_t reports = Lines(monitor->Stdout()).size();
  // The JSON lines go to another file system, so they keep coming while the log is full and show
  // that reception goes on.
  ASSERT_TRUE(Program::WaitUntil([&] { return Lines(monitor->Stdout()).size() >= reports + 5; }));
  monitor->Signal(SIGTERM);
  EXPECT_EQ(monitor->Wait(), 0) << monitor->Stderr();
  const std::string err = monitor->Stderr();
  for (const std::string& line : Lines(err)) EXPECT_TRUE(StampedEventLine(line)) << line;
  // Not a line per lost row: the first, then the rest in the end.
  EXPECT_EQ(CountLines(err, "data-log rows lost: "), 2) << err;
  const e2e::FileLines file = e2e::SplitCrLfLines(e2e::ReadWholeFile(small + "/DATA.CSV"));
  // A row that found no room must not leave a piece of itself at the end of the file.
  EXPECT_TRUE(file.complete);
  ASSERT_GE(file.lines.size(), 2u);
  EXPECT_EQ(file.lines[0].rfind("ZEIT;ABSCH_Nr;", 0), 0u) << file.lines[0];
}

TEST_F(HeadlessE2E, ASilentPortIsSwitchedForTheOtherOne) {
  // COM1: a pty nobody writes to; COM2: the simulator.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  // Copied into a string at once, since ptsname returns a buffer that its next call may overwrite.
  const std::string silent = ptsname(master);
  ASSERT_NO_FATAL_FAILURE(StartSimulator({}));
  // Started directly, because StartMonitor would give both ports the same pty.
  Program monitor("monitor/monitor", {"--headless", "TIMEOUT:1"}, work_,
                  {{"COM1", silent}, {"COM2", sim_->Pty()}});
  ASSERT_TRUE(monitor.WaitForStderr("first report, profile VKR")) << monitor.Stderr();
  monitor.Signal(SIGTERM);
  EXPECT_EQ(monitor.Wait(), 0) << monitor.Stderr();
  // Only after the monitor has ended, so that it sees silence and not a broken line.
  close(master);
  std::vector<std::string> events;
  for (const std::string& line : Lines(monitor.Stderr())) events.push_back(line.substr(26));
  ASSERT_GE(events.size(), 4u) << monitor.Stderr();
  EXPECT_EQ(events[0], "port opened: COM1 (" + silent + ")");
  EXPECT_EQ(events[1], "port switched: COM2 (" + sim_->Pty() + ")");
  // One switch in all: with reports coming in on COM2 there is no reason to go back.
  EXPECT_EQ(CountLines(monitor.Stderr(), "port switched"), 1) << monitor.Stderr();
}

TEST_F(HeadlessE2E, SilenceGivesDeviceOffThenOn) {
  // 7 s of silence after every 4 reports: more than the 5 s that switch the device off.
  ASSERT_NO_FATAL_FAILURE(StartSimulator({"--gap", "7,4"}));
  auto monitor = StartMonitor({"--headless"});
  // A second device on can come only after a device off, so this wait covers one whole gap.
  ASSERT_TRUE(Program::WaitUntil([&] { return CountLines(monitor->Stderr(), " device on") >= 2; }))
      << monitor->Stderr();
  monitor->Signal(SIGTERM);
  EXPECT_EQ(monitor->Wait(), 0) << monitor->Stderr();
  std::vector<std::string> events;
  for (const std::string& line : Lines(monitor->Stderr())) {
    if (line.ends_with(" device on") || line.ends_with(" device off"))
      events.push_back(line.substr(26));
  }
  ASSERT_GE(events.size(), 3u) << monitor->Stderr();
  // Only the first three are compared; what follows them depends on where in the pattern the
  // signal arrives.
  EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 3),
            (std::vector<std::string>{"device on", "device off", "device on"}));
}

TEST_F(HeadlessE2E, TemperatureTestOnAnOverheatingChargerEndsWithTenAndAlarmLines) {
  // At the line's pace the stage passes 115 C after about 38 s and derates until 90 s: the
  // test ends 30 s after the derating began.
  ASSERT_NO_FATAL_FAILURE(StartSimulator({"--hot"}));
  auto monitor = StartMonitor({"--headless", "VKRTEST", "NOSOUND"});
  // No signal is sent: the test run has to end by itself. That takes about 38 + 30 = 68 s, more
  // than the usual 30 s of waiting, hence the 180 s.
  EXPECT_EQ(monitor->Wait(180000), 10) << monitor->Stderr();
  const std::string err = monitor->Stderr();
  EXPECT_EQ(CountLines(err, "alarm: derating, T_END "), 1) << err;
  EXPECT_EQ(CountLines(err, "temperature test ended: derating for more than 30 s"), 1) << err;
  EXPECT_EQ(CountLines(err, "end, exit code 10"), 1) << err;
}

// A pipe of one page for the monitor's stdout; the test is the reader.
struct OutputPipe {
  int read = -1, write = -1;
  OutputPipe() {
    int fds[2];
    // With close-on-exec the monitor gets only the copy that became its stdout. If it also
    // inherited the reading end, the pipe would still have a reader after the test had closed its
    // own, and the monitor would not notice that the reader left.
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    read = fds[0];
    write = fds[1];
    fcntl(write, F_SETPIPE_SZ, 4096);
  }
  ~OutputPipe() {
    CloseRead();
    CloseWrite();
  }
  void CloseRead() {
    if (read >= 0) close(read);
    // Marks the end as closed, so that the destructor does not close a number that may belong to
    // another file by then.
    read = -1;
  }
  void CloseWrite() {
    if (write >= 0) close(write);
    write = -1;
  }
  // What stands in the pipe now.
  std::string Take() const {
    // Without blocking, the loop ends as soon as the pipe is empty, even though the writer is
    // still there. What was read is gone from the pipe, so the caller has to collect the pieces.
    fcntl(read, F_SETFL, O_NONBLOCK);
    std::string text;
    char buf[65536];
    for (ssize_t n; (n = ::read(read, buf, sizeof buf)) > 0;)
      text.append(buf, static_cast<size_t>(n));
    return text;
  }  // Everything until the writer closes its end.
  std::string TakeToTheEnd() const {
    // Blocking again: read gives 0 only when the last writing end is closed. The test must have
    // closed its own copy before, or this would wait for ever.
    fcntl(read, F_SETFL, 0);
    std::string text;
    char buf[65536];
    for (ssize_t n; (n = ::read(read, buf, sizeof buf)) > 0;)
      text.append(buf, static_cast<size_t>(n));
    return text;
  }
};

// Takes hh:mm:ss by its places: 01:02:03 gives 3600 + 120 + 3 = 3723.
int SecondsOfDay(const std::string& hhmmss) {
  return std::stoi(hhmmss.substr(0, 2)) * 3600 + std::stoi(hhmmss.substr(3, 2)) * 60 +
         std::stoi(hhmmss.substr(6, 2));
}

TEST_F(HeadlessE2E, AReaderThatStallsHoldsUpNeitherReceptionNorTheLog) {
  ASSERT_NO_FATAL_FAILURE(StartSimulator({}));
  OutputPipe out;
  ASSERT_GE(out.write, 0);
  auto monitor = StartMonitor({"--headless", "--json", "LOG:S", "LOGSEC:1"}, out.write);
  // The child has its own copy since the fork. This one must go, or the reading below would not
  // come to an end.
  out.CloseWrite();
  ASSERT_TRUE(Program::WaitUntil([&] { return LogRows("S.CSV") >= 2; })) << monitor->Stderr();
  // Nobody reads for 8 s: the one page of the pipe is full after a few lines.
  const size_t before = LogRows("S.CSV");
  // A fixed sleep, because the stall itself is what is tested; the log must grow by itself in this
  // time.
  std::this_thread::sleep_for(std::chrono::seconds(8));
  const size_t during = LogRows("S.CSV") - before;
  monitor->Signal(SIGTERM);
  // Read after the signal and before Wait: the monitor may still have lines to hand over, and the
  // text ends when it closes its stdout.
  const std::string json = out.TakeToTheEnd();
  EXPECT_EQ(monitor->Wait(), 0) << monitor->Stderr();

  // At one row a second 8 s give about 8 rows; 6 leaves room for the edges of the time span.
  EXPECT_GE(during, 6u) << monitor->Stderr();
  const e2e::FileLines file = e2e::SplitCrLfLines(e2e::ReadWholeFile(work_.File("S.CSV")));
  for (size_t i = 2; i < file.lines.size(); ++i)
    EXPECT_LE(SecondsOfDay(file.lines[i]) - SecondsOfDay(file.lines[i - 1]), 2) << file.lines[i];
  // The lines kept came out whole once the reader was back.
  EXPECT_GE(Lines(json).size(), 16u);
  // Reports and the status line both close an inner object and then the outer one, so both end in
  // two braces. A line cut off in the pipe would fail one of the two checks.
  for (const std::string& line : Lines(json))
    EXPECT_TRUE(line.starts_with("{\"time\": ") && line.ends_with("}}")) << line;
  EXPECT_EQ(CountLines(monitor->Stderr(), "write error"), 0) << monitor->Stderr();
}

TEST_F(HeadlessE2E, AReaderThatLeavesEndsTheRunInOrder) {
  ASSERT_NO_FATAL_FAILURE(StartSimulator({}));
  OutputPipe out;
  ASSERT_GE(out.write, 0);
  auto monitor =
      StartMonitor({"--headless", "--json", "LOG:S", "LOGSEC:1", "CHECKUSER"}, out.write);
  out.CloseWrite();
  // As `| head -3`: three lines, then the reader is gone.
  std::string json;
  ASSERT_TRUE(Program::WaitUntil([&] {
    // Added to what came before, since Take removes the text from the pipe and three lines may
    // need several rounds.
    json += out.Take();
    return Lines(json).size() >= 3;
  })) << monitor->Stderr();
  // From here on a write to the pipe has no reader and fails, which is all the monitor gets to
  // know of it.
  out.CloseRead();
  // No signal is sent: the closed output alone has to end the run, and it counts as an orderly
  // end.
  EXPECT_EQ(monitor->Wait(), 0) << monitor->Stderr();
  const std::string err = monitor->Stderr();
  EXPECT_EQ(CountLines(err, "standard output closed: ending the run"), 1) << err;
  EXPECT_EQ(CountLines(err, " device off"), 1) << err;
  EXPECT_TRUE(err.ends_with(" end, exit code 0\n")) << err;
  // The log and the on/off log must be finished as after a signal, although the reason came from
  // another output.
  EXPECT_TRUE(e2e::SplitCrLfLines(e2e::ReadWholeFile(work_.File("S.CSV"))).complete);
  const e2e::FileLines onOff = e2e::SplitCrLfLines(e2e::ReadWholeFile(work_.File("ONOFFLOG.CSV")));
  ASSERT_EQ(onOff.lines.size(), 2u);
  EXPECT_NE(onOff.lines[1].find(";Off;"), std::string::npos) << onOff.lines[1];
}

// Standard input is /dev/null and standard output a file, so neither is a terminal. The misspelt
// option gets its own line first and is then ignored, which leads to the same refusal.
TEST(NoTerminalE2E, EveryProgramEndsAtOnceWithTwo) {
  // clang-format off
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* line;
  } cases[] = {
      {"monitor/monitor", {}, "monitor: needs a terminal on standard input and output; see monitor --help for --headless\n"},
      {"monitor/monitor", {"E", "?"}, "monitor: needs a terminal on standard input and output; see monitor --help for --headless\n"},
      {"monitor/monitor", {"--headles", "LOG"},
       "monitor: unknown option --headles (ignored; see monitor --help)\n"
       "monitor: needs a terminal on standard input and output; see monitor --help for --headless\n"},
      {"install/bin/install", {"A:\\"}, "install: needs a terminal on standard input and output; see install --help\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    TempFolder work;
    Program program(c.program, c.args, work, {{"COM1", "/dev/null"}, {"DOSDRIVE_A", work.Path()}});
    // Ten seconds instead of thirty: these programs have nothing to wait for.
    EXPECT_EQ(program.Wait(10000), 2);
    EXPECT_EQ(program.Stderr(), c.line);
    EXPECT_EQ(program.Stdout(), "");
    EXPECT_EQ(work.Entries(), (std::vector<std::string>{"stderr.txt", "stdout.txt"}));
  }
}

TEST(NoTerminalE2E, HelpAndVersionOfEveryProgram) {
  // The monitor's version is the one of its page title.
  const std::string title = mon::kVersionText;
  // The title up to its first comma. The tools are held to the same version, so all programs have
  // to be changed together.
  const std::string version = title.substr(0, title.find(','));
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* lang;
    // Every text must occur somewhere in the output, the first one also at its very beginning.
    std::vector<std::string> contains;  // the first is the start of the output
  } cases[] = {
      {"monitor/monitor", {"--version"}, "C", {"monitor " + version + "\n"}},
      {"install/bin/install", {"--version"}, "C", {"install " + version + "\n"}},
      {"tools/vkrsim/vkrsim", {"--version"}, "C", {"vkrsim " + version + "\n"}},
      {"tools/protdecode/protdecode", {"--version"}, "C", {"protdecode " + version + "\n"}},
      {"tools/logplot/logplot", {"--version"}, "C", {"logplot " + version + "\n"}},
      {"monitor/monitor",
       {"--help", "COM:2"},
       "en_GB.UTF-8",
       {"Usage: monitor", "COM1..COM4", "DOSDRIVE_A..Z", "DOSPATH", "NO_COLOR", "ONOFFLOG.CSV",
        "Protfile.DAT", "  10  the temperature test", "--headless", "--json", "--user NAME"}},
      {"monitor/monitor", {"E", "--help"}, "de_DE.UTF-8", {"Aufruf: monitor", "Exit-Codes:"}},
      {"install/bin/install",
       {"--help"},
       "C",
       {"Usage: install", "REPLACE", "DOSDRIVE_A..Z", "Exit codes:"}},
      {"install/bin/install", {"A:\\", "--help"}, "de_AT", {"Aufruf: install", "Exit-Codes:"}},
      {"tools/vkrsim/vkrsim", {"--help"}, "C", {"usage: vkrsim", "--version"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args.front());
    TempFolder work;
    // LC_ALL and LC_MESSAGES go before LANG when they have a value. They are emptied here so that
    // the language of the machine running the test does not decide. The case with the word E under
    // a German LANG expects German: the help follows the environment.
    Program program(c.program, c.args, work,
                    {{"LANG", c.lang}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}});
    EXPECT_EQ(program.Wait(10000), 0);
    const std::string out = program.Stdout();
    EXPECT_EQ(out.rfind(c.contains.front(), 0), 0u) << out;
    for (const std::string& text : c.contains) EXPECT_NE(out.find(text), std::string::npos) << text;
    EXPECT_EQ(program.Stderr(), "");
    EXPECT_EQ(work.Entries(), (std::vector<std::string>{"stderr.txt", "stdout.txt"}));
  }
}

TEST(NoTerminalE2E, MonitorHelpListsEveryOptionWord) {
  TempFolder work;
  Program program("monitor/monitor", {"--help"}, work, {{"LANG", "C"}, {"LC_ALL", ""}});
  ASSERT_EQ(program.Wait(10000), 0);
  // Each word is looked for after a line break and two blanks, so it must open an entry of the
  // list; a mention inside a sentence does not count. TIME is given with a blank behind it, or the
  // entry TIMEOUT would satisfy it.
  const std::string out = program.Stdout();
  // Also the words the built-in parameter help leaves out.
  for (const char* word : {"VKRTEST", "NOSOUND", "CHECKUSER", "PROTFILE", "NOBAR", "KM:k", "VIP",
                           "TIME ", "DEBUG", "TIMEOUT:yy", "LOGSEC:s", "LOG[:name]", "TAGFILE:name",
                           "OVERWRITE", "BANNER", "MONO", "COM:x", "?, /?, HELP"})
    EXPECT_NE(out.find(std::string("\n  ") + word), std::string::npos) << word;
}

}  // namespace
