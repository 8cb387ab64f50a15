// The notify protocol against a socket the test opens: a named one and an abstract one.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/service_notify.h"
#include "tests/support/notify_socket.h"

namespace {

using testsupport::NotifySocket;

// The process id keeps test runs at the same time from sharing a socket path.
std::string NamedSocket() { return testing::TempDir() + "notify." + std::to_string(getpid()); }

TEST(ServiceNotify, OneDatagramToANamedOrAbstractSocket) {
  // A leading @ stands for an abstract socket, which has no file behind it.
  for (const std::string& name : {NamedSocket(), "@cm-notify-" + std::to_string(getpid())}) {
    SCOPED_TRACE(name);
    NotifySocket socket(name);
    ASSERT_TRUE(socket.Bound());
    EXPECT_TRUE(host::ServiceNotify("READY=1"));
    // Two assignments in one call must arrive as one datagram, not as two.
    EXPECT_TRUE(host::ServiceNotify("STATUS=logging\nWATCHDOG=1"));
    EXPECT_EQ(socket.Received(),
              (std::vector<std::string>{"READY=1", "STATUS=logging\nWATCHDOG=1"}));
  }
}

TEST(ServiceNotify, WithoutAUsableSocketNothingIsSent) {
  unsetenv("NOTIFY_SOCKET");
  EXPECT_FALSE(host::ServiceNotify("READY=1"));
  // Each value fails for its own reason: empty, an abstract mark without a name, neither absolute
  // nor abstract, and a path where nothing listens.
  for (const char* name : {"", "@", "relative/name", "/no/such/socket"}) {
    setenv("NOTIFY_SOCKET", name, 1);
    EXPECT_FALSE(host::ServiceNotify("READY=1")) << name;
  }
  setenv("NOTIFY_SOCKET", ("/" + std::string(200, 'x')).c_str(),
         1);  // longer than an address holds
  EXPECT_FALSE(host::ServiceNotify("READY=1"));
  unsetenv("NOTIFY_SOCKET");
}

TEST(ServiceWatchdog, PeriodFromTheEnvironmentForThisProcessOnly) {
  // The variable holds microseconds, so 2000000 gives 2000 ms. A missing pid counts as meant for
  // this process, while another process's pid gives 0, as do an unset, zero, negative or malformed
  // period.
  const struct {
    const char* usec;
    const char* pid;  // nullptr: unset; "self": ours
    int64_t periodMs;
  } cases[] = {{"2000000", nullptr, 2000}, {"2000000", "self", 2000}, {"2000000", "1", 0},
               {nullptr, nullptr, 0},      {"0", nullptr, 0},         {"12x", nullptr, 0},
               {"-5", nullptr, 0}};
  for (const auto& c : cases) {
    // Sets or unsets both variables in each round, so no case inherits a value from the one
    // before.
    c.usec ? setenv("WATCHDOG_USEC", c.usec, 1) : unsetenv("WATCHDOG_USEC");
    const std::string self = std::to_string(getpid());
    c.pid ? setenv("WATCHDOG_PID", std::strcmp(c.pid, "self") == 0 ? self.c_str() : c.pid, 1)
          : unsetenv("WATCHDOG_PID");
    EXPECT_EQ(host::WatchdogPeriodMillis(), c.periodMs)
        << (c.usec ? c.usec : "-") << " " << (c.pid ? c.pid : "-");
  }
  unsetenv("WATCHDOG_USEC");
  unsetenv("WATCHDOG_PID");
}

// A kick every quarter of the period, however often the loop passes.
TEST(ServiceWatchdog, KicksAQuarterOfThePeriodApart) {
  NotifySocket socket(NamedSocket());
  ASSERT_TRUE(socket.Bound());
  setenv("WATCHDOG_USEC", "4000000", 1);
  host::UseFakeClock({});
  // Forgets any earlier kick, so the first pass of the loop sends one at once.
  host::ResetServiceWatchdog();
  EXPECT_EQ(host::WatchdogKickMillis(), 1000);
  int kicks = 0;
  for (int ms = 0; ms < 3500; ms += 100) {
    host::ServiceWatchdogKick();
    // Adds up the messages of each pass, which works because Received hands over only those that
    // came since its last call.
    kicks += static_cast<int>(socket.Received().size());
    host::AdvanceFakeClock(100);
  }
  EXPECT_EQ(kicks, 4);  // at 0, 1000, 2000 and 3000 ms
  host::UseRealClock();
  unsetenv("WATCHDOG_USEC");
}

}  // namespace
