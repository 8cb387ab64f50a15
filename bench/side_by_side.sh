#!/usr/bin/env bash
# The monitor beside a plain serial terminal (picocom) in one run, on identical simulated
# streams: each program has its own pty of 80 x 25 as terminal and its own pty as serial
# line, and this script plays the same report stream to both lines at 9600 baud, 16 bytes
# at a time, interleaved. For both it prints start-up time, CPU, wakeups/s, syscalls/s and
# terminal bytes, on a silent line and on the stream, and the ratios monitor / peer.
#
#   bench/side_by_side.sh [build dir = build/plain] [seconds per window = 30]
#
# CPU: run time of all threads (/proc/PID/task/*/schedstat, exact). Wakeups: voluntary
# context switches of all threads (/proc/PID/task/*/status: each sleep that ends); the main
# thread's alone as well. Syscalls: strace -c -f attached to both for a window of its own
# (strace slows what it watches, so CPU and wakeups are taken without it). Terminal bytes:
# what each program wrote to its terminal. Start-up: from the start of the process to its
# ready text on the terminal ("Waiting for connection", "Terminal ready"), median of runs
# (the clock starts in the child just before its exec).
# picocom and strace are installed here when missing (Debian packages), for this bench only.
set -euo pipefail

build=$(realpath "${1:-build/plain}")
seconds=${2:-30}
need=()
command -v picocom >/dev/null || need+=(picocom)
command -v strace >/dev/null || need+=(strace)
if [ ${#need[@]} -gt 0 ]; then
  echo "installing for the bench: ${need[*]}"
  if [ "$(id -u)" -eq 0 ]; then SUDO=; else SUDO=sudo; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}" >/dev/null
fi

exec python3 - "$build" "$seconds" <<'EOF'
import fcntl, os, select, shutil, signal, statistics, struct, subprocess, sys, tempfile, termios, time

build, window = sys.argv[1], float(sys.argv[2])
MONITOR = os.path.join(build, "monitor", "monitor")
VKRSIM = os.path.join(build, "tools", "vkrsim", "vkrsim")
REPORT = 272                  # marker and 67 words
BYTE_RATE = 9600.0 / 11       # 8 data bits, even parity, start and stop bit
PIECE = 16
work = tempfile.mkdtemp(prefix="sbs")


def raw_line():
    """A pty as serial line: the master end for this script, the slave's path for the program."""
    master, slave = os.openpty()
    attrs = termios.tcgetattr(slave)
    attrs[0] = attrs[1] = attrs[3] = 0
    attrs[2] = termios.CS8 | termios.CREAD | termios.CLOCAL
    termios.tcsetattr(slave, termios.TCSANOW, attrs)
    name = os.ttyname(slave)
    return master, slave, name


EXEC_STAMP = os.path.join(work, "exec-stamp")


def controlling_terminal():
    """In the child: a session of its own with the pty as controlling terminal, as a
    terminal emulator starts a program; the moment of the exec noted for the start-up."""
    os.setsid()
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)
    with open(EXEC_STAMP, "w") as stamp:
        stamp.write(repr(time.monotonic()))


class Program:
    def __init__(self, label, argv, env, ready):
        self.label, self.ready = label, ready.encode()
        self.line, self.line_slave, line_name = raw_line()
        argv = [a.replace("{LINE}", line_name) for a in argv]
        env = {k: v.replace("{LINE}", line_name) for k, v in env.items()}
        self.term, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        full = dict(os.environ, TERM="xterm-256color", **env)
        self.proc = subprocess.Popen(argv, stdin=slave, stdout=slave, stderr=slave, env=full,
                                     cwd=work, preexec_fn=controlling_terminal)
        os.close(slave)
        with open(EXEC_STAMP) as stamp:
            self.started = float(stamp.read())
        self.pid = self.proc.pid
        self.seen = b""
        self.ready_at = None
        self.bytes = 0
        self.mark = None        # time of the last report end, while its first output is awaited
        self.latencies = []
        self.pass_bytes = []
        self.bytes_at_report = 0

    def read(self):
        try:
            data = os.read(self.term, 65536)
        except OSError:
            return
        now = time.monotonic()
        self.bytes += len(data)
        if self.ready_at is None:
            self.seen = (self.seen + data)[-4096:]
            if self.ready in self.seen:
                self.ready_at = now
        if self.mark is not None and data:
            self.latencies.append((now - self.mark) * 1000)
            self.mark = None

    def report_end(self, now):
        self.pass_bytes.append(self.bytes - self.bytes_at_report)
        self.bytes_at_report = self.bytes
        self.mark = now

    def tasks(self):
        base = f"/proc/{self.pid}/task"
        try:
            return [os.path.join(base, t) for t in os.listdir(base)]
        except OSError:
            return []

    def sample(self):
        run = wake = main_wake = 0
        for task in self.tasks():
            try:
                run += int(open(task + "/schedstat").read().split()[0])
                n = 0
                for row in open(task + "/status"):
                    if row.startswith("voluntary_ctxt_switches:"):
                        n = int(row.split()[1])
                wake += n
                if task.endswith("/" + str(self.pid)):
                    main_wake = n
            except OSError:
                pass
        return run, wake, main_wake

    def stop(self, keys):
        try:
            os.write(self.term, keys)
        except OSError:
            pass
        end = time.monotonic() + 3
        while self.proc.poll() is None and time.monotonic() < end:
            pump([self], 0.05)
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        for fd in (self.term, self.line, self.line_slave):
            os.close(fd)


def pump(programs, timeout):
    fds = {p.term: p for p in programs}
    ready, _, _ = select.select(list(fds), [], [], max(0.0, timeout))
    for fd in ready:
        fds[fd].read()


def wait_ready(programs, limit=10):
    end = time.monotonic() + limit
    while any(p.ready_at is None for p in programs):
        if time.monotonic() > end:
            sys.exit("no ready text from " + ", ".join(p.label for p in programs if p.ready_at is None))
        pump(programs, 0.05)


def monitor(*options):
    return Program("monitor", [MONITOR, "E", *options], {"COM1": "{LINE}", "COM2": "{LINE}"},
                   "Waiting for connection")


def picocom():
    return Program("picocom", ["picocom", "-b", "9600", "-p", "e", "-d", "8", "-f", "n",
                               "--noreset", "--nolock", "{LINE}"], {}, "Terminal ready")


STOP = {"monitor": b"\x1b[21~", "picocom": b"\x01\x18"}   # F10; C-a C-x


def measure(programs, seconds, feed=None):
    """CPU %, wakeups/s (all threads, main thread) and terminal bytes/s over `seconds`."""
    before = {p.label: (p.sample(), p.bytes) for p in programs}
    start = time.monotonic()
    while time.monotonic() - start < seconds:
        if feed:
            feed(programs)
        else:
            pump(programs, start + seconds - time.monotonic())
    took = time.monotonic() - start
    out = {}
    for p in programs:
        (r0, w0, m0), b0 = before[p.label]
        r1, w1, m1 = p.sample()
        out[p.label] = {"cpu": 100 * (r1 - r0) / 1e9 / took, "wake": (w1 - w0) / took,
                        "main": (m1 - m0) / took, "bytes": (p.bytes - b0) / took,
                        "wakes": w1 - w0}
    return out


def syscalls(programs, seconds, feed=None):
    tracers = {}
    for p in programs:
        log = os.path.join(work, p.label + ".strace")
        tracers[p.label] = (subprocess.Popen(["strace", "-c", "-f", "-o", log, "-p", str(p.pid)],
                                             stderr=subprocess.DEVNULL), log)
    # strace needs a moment to attach to every thread.
    settle = time.monotonic() + 0.5
    while time.monotonic() < settle:
        feed(programs) if feed else pump(programs, settle - time.monotonic())
    start = time.monotonic()
    while time.monotonic() - start < seconds:
        feed(programs) if feed else pump(programs, start + seconds - time.monotonic())
    took = time.monotonic() - start + 0.5
    out = {}
    for label, (tracer, log) in tracers.items():
        tracer.send_signal(signal.SIGINT)
        tracer.wait()
        calls = 0
        for row in open(log):
            fields = row.split()
            if fields and fields[-1] == "total":
                calls = int(fields[3])
        out[label] = calls / took
    return out


class Stream:
    """The same report stream to every program's line, at line speed, 16 bytes at a time."""

    def __init__(self, data):
        self.data, self.sent = data, 0
        self.start = None

    def __call__(self, programs):
        now = time.monotonic()
        if self.start is None:
            self.start = now
        due = self.start + self.sent / BYTE_RATE
        if now >= due and self.sent < len(self.data):
            piece = self.data[self.sent:self.sent + PIECE]
            for p in programs:
                os.write(p.line, piece)
            self.sent += len(piece)
            # A report ends with the marker that opens the next: byte 276 + 272 k.
            if self.sent >= REPORT + 4 and (self.sent - REPORT - 4) % REPORT < PIECE:
                sent_at = time.monotonic()
                for p in programs:
                    p.report_end(sent_at)
            due = self.start + self.sent / BYTE_RATE
        pump(programs, due - time.monotonic())


def median(values):
    return statistics.median(values) if values else float("nan")


def ratio(a, b):
    return a / b if b else (float("inf") if a else 1.0)


rows = []


def row(what, m, p, unit, fmt="{:.3f}"):
    rows.append((what, fmt.format(m) + unit, fmt.format(p) + unit,
                 "-" if (m == 0 and p == 0) else "{:.2f}".format(ratio(m, p))))


# Start-up to the ready text, alternating, each on its own silent line. Each round swaps
# who goes first, and each start waits until the last program's exit has settled: a start
# right after the other program's exit was measured 0.2-0.3 ms slower, whichever it was.
startup = {"monitor": [], "picocom": []}
for round_ in range(41):
    for make in ((monitor, picocom) if round_ % 2 == 0 else (picocom, monitor)):
        time.sleep(0.05)
        prog = make()
        wait_ready([prog])
        startup[prog.label].append((prog.ready_at - prog.started) * 1000)
        prog.stop(STOP[prog.label])
row("start-up to the ready text (median of 41)", median(startup["monitor"]),
    median(startup["picocom"]), " ms", "{:.2f}")

# A silent line: both at once, and the monitor without a port timeout.
progs = [monitor(), picocom(), Program("monitor TIMEOUT 0", [MONITOR, "E", "TIMEOUT:0"],
                                       {"COM1": "{LINE}", "COM2": "{LINE}"},
                                       "Waiting for connection")]
wait_ready(progs)
pump(progs, 1.0)
silent = measure(progs, window)
silent_calls = syscalls(progs, min(window, 10))
for p in progs:
    p.stop(STOP["monitor" if p.label.startswith("monitor") else "picocom"])
row("silent line: CPU", silent["monitor"]["cpu"], silent["picocom"]["cpu"], " %")
row("silent line: wakeups/s", silent["monitor"]["wake"], silent["picocom"]["wake"], "", "{:.2f}")
row("silent line: syscalls/s", silent_calls["monitor"], silent_calls["picocom"], "", "{:.1f}")
row("silent line, TIMEOUT 0: wakeups in the window", silent["monitor TIMEOUT 0"]["wakes"],
    silent["picocom"]["wakes"], "", "{:.0f}")

# The stream.
stream_bytes = subprocess.run([VKRSIM, "--out", "-", "--fast", "--seed", "1", "--reports",
                               str(int((window * 2 + 20) * BYTE_RATE / REPORT) + 2)],
                              capture_output=True, check=True).stdout
progs = [monitor(), picocom()]
wait_ready(progs)
feed = Stream(stream_bytes)
warm = time.monotonic() + 4   # the first page
while time.monotonic() < warm:
    feed(progs)
# The pass after the first report end draws the whole page.
full_page = progs[0].pass_bytes[1] if len(progs[0].pass_bytes) > 1 else 0
for p in progs:
    p.latencies.clear()
    p.pass_bytes.clear()
stream = measure(progs, window, feed)
mon, peer = progs
passes = mon.pass_bytes[1:]   # the first counts from the warm-up's end
stream_calls = syscalls(progs, min(window, 10), feed)
for p in progs:
    p.stop(STOP[p.label])
row("stream: CPU", stream["monitor"]["cpu"], stream["picocom"]["cpu"], " %")
row("stream: wakeups/s", stream["monitor"]["wake"], stream["picocom"]["wake"], "", "{:.2f}")
row("stream: main-thread wakeups/s", stream["monitor"]["main"], stream["picocom"]["main"], "",
    "{:.2f}")
row("stream: syscalls/s", stream_calls["monitor"], stream_calls["picocom"], "", "{:.1f}")
row("stream: terminal bytes/s", stream["monitor"]["bytes"], stream["picocom"]["bytes"], "",
    "{:.0f}")
row("stream: report end to terminal write, median", median(mon.latencies),
    median(peer.latencies), " ms")

width = max(len(r[0]) for r in rows)
print(f"{'':{width}}  {'monitor':>12}  {'picocom':>12}  ratio")
for what, m, p, r in rows:
    print(f"{what:{width}}  {m:>12}  {p:>12}  {r}")
reports_per_s = BYTE_RATE / REPORT
print(f"\nreports/s on the stream: {reports_per_s:.2f}; monitor wakeups per report: "
      f"{stream['monitor']['main'] / reports_per_s:.2f} (main thread), "
      f"{stream['monitor']['wake'] / reports_per_s:.2f} (all threads)")
if passes:
    share = (lambda n: f" ({100 * n / full_page:.1f} % of the full page, {full_page} bytes)"
             if full_page else "")
    print(f"monitor terminal bytes per pass: mean {statistics.mean(passes):.0f}"
          f"{share(statistics.mean(passes))}, max {max(passes)}{share(max(passes))} "
          f"(of {len(passes)} passes)")
print(f"window {window:.0f} s each; syscalls over {min(window, 10):.0f} s under strace")
shutil.rmtree(work, ignore_errors=True)
EOF
