#!/usr/bin/env python3
"""The fleet bench of the broker feed: N simulated chargers (vkrsim on ptys at 9600 baud),
N headless monitors publishing to one Mosquitto broker on a free localhost port, one QoS 1
subscriber, for a number of seconds; then the broker is away for an outage and comes back.

    bench/fleet_publish.py [--build build/plain] [--chargers 64] [--seconds 60] [--outage 300]

Figures:
- reports end to end: written by the monitors (their --json lines) and received (distinct
  seq per charger); lost = written - received (goal 0)
- latency from a report's decode (its --json line read here) to the subscriber (its message
  read here), median and 99th percentile; both stamps are taken by this one process
- CPU per monitor over the run (utime + stime of all its threads) and its resident memory
- after the outage: the reports spooled meanwhile, and the drain rate from the first
  monitor's reconnect to the last one's "spool drained", with every seq checked again
"""
import argparse
import os
import re
import selectors
import shutil
import signal
import socket
import statistics
import subprocess
import tempfile
import time

SEQ = re.compile(rb'"seq": (\d+)')


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Fleet:
    def __init__(self, args):
        self.args = args
        self.tmp = tempfile.mkdtemp(prefix="fleet_publish_")
        self.port = free_port()
        self.sel = selectors.DefaultSelector()
        self.sims, self.monitors = [], []
        self.written = {}    # bay -> [time of each --json line]
        self.received = {}   # bay -> {seq: first arrival time}
        self.events = {}     # bay -> [(time, line)]
        self.broker = None
        self.subscriber = None

    def start_broker(self):
        conf = os.path.join(self.tmp, "mosquitto.conf")
        with open(conf, "w") as f:
            import pwd
            f.write(f"user {pwd.getpwuid(os.geteuid()).pw_name}\npersistence false\n"
                    f"max_queued_messages 100000\nlistener {self.port} 127.0.0.1\nallow_anonymous true\n")
        self.broker = subprocess.Popen(["/usr/sbin/mosquitto", "-c", conf],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(500):
            with socket.socket() as s:
                if s.connect_ex(("127.0.0.1", self.port)) == 0:
                    return
            time.sleep(0.01)
        raise SystemExit("the broker does not start")

    def start_subscriber(self):
        self.subscriber = subprocess.Popen(
            ["stdbuf", "-oL", "mosquitto_sub", "-h", "127.0.0.1", "-p", str(self.port), "-q", "1",
             "-c", "-i", "fleet-bench", "-t", "+/report", "-v"], stdout=subprocess.PIPE)
        os.set_blocking(self.subscriber.stdout.fileno(), False)
        self.sel.register(self.subscriber.stdout, selectors.EVENT_READ, ("sub", None, [b""]))

    def start_chargers(self):
        build = os.path.abspath(self.args.build)
        for i in range(self.args.chargers):
            sim = subprocess.Popen([os.path.join(build, "tools/vkrsim/vkrsim"), "--pty", "--seed", str(i + 1)],
                                   stdout=subprocess.PIPE)
            pty = sim.stdout.readline().decode().strip()
            self.sims.append(sim)
            bay = f"bay{i + 1}"
            work = os.path.join(self.tmp, bay)
            os.mkdir(work)
            env = dict(os.environ, COM1=pty, COM2=pty)
            mon = subprocess.Popen(
                [os.path.join(build, "monitor/monitor"), "--headless", "E", "--json", "--publish",
                 f"mqtt://127.0.0.1:{self.port}/{bay}", "--spool", "spool"],
                cwd=work, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            self.monitors.append((bay, mon))
            self.written[bay], self.received[bay], self.events[bay] = [], {}, []
            for stream, kind in ((mon.stdout, "out"), (mon.stderr, "err")):
                os.set_blocking(stream.fileno(), False)
                self.sel.register(stream, selectors.EVENT_READ, (kind, bay, [b""]))

    def pump(self, seconds):
        end = time.monotonic() + seconds
        while (left := end - time.monotonic()) > 0:
            for key, _ in self.sel.select(min(left, 0.5)):
                kind, bay, rest = key.data
                try:
                    chunk = key.fileobj.read()
                except (BlockingIOError, ValueError):
                    continue
                if not chunk:
                    self.sel.unregister(key.fileobj)
                    continue
                now = time.monotonic()
                lines = (rest[0] + chunk).split(b"\n")
                rest[0] = lines.pop()
                for line in lines:
                    self.take(kind, bay, line, now)

    def take(self, kind, bay, line, now):
        if kind == "out":
            self.written[bay].append(now)
        elif kind == "err":
            self.events[bay].append((now, line.decode(errors="replace")))
        else:
            topic, _, payload = line.partition(b" ")
            m = SEQ.search(payload)
            got = self.received.get(topic.decode().split("/")[0])
            if m is not None and got is not None:
                got.setdefault(int(m.group(1)), now)

    def ticks(self, pid):
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])

    def rss_kb(self, pid):
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0

    def counts(self, limits):
        written = sum(limits.values())
        got = sum(sum(1 for s in self.received[b] if s <= n) for b, n in limits.items())
        return written, got

    def stop(self):
        for _, mon in self.monitors:
            mon.send_signal(signal.SIGTERM)
        for _, mon in self.monitors:
            try:
                mon.wait(10)
            except subprocess.TimeoutExpired:
                mon.kill()
        for p in self.sims + [self.subscriber, self.broker]:
            if p and p.poll() is None:
                p.terminate()
                p.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)


def pct(values, q):
    values = sorted(values)
    return values[min(len(values) - 1, int(q * len(values)))] if values else float("nan")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build/plain")
    ap.add_argument("--chargers", type=int, default=64)
    ap.add_argument("--seconds", type=int, default=60)
    ap.add_argument("--outage", type=int, default=300)
    args = ap.parse_args()
    fleet = Fleet(args)
    try:
        fleet.start_broker()
        fleet.start_subscriber()
        fleet.pump(1)
        fleet.start_chargers()
        fleet.pump(5)  # every monitor connected and reporting
        t0 = {bay: fleet.ticks(m.pid) for bay, m in fleet.monitors}
        first = {bay: len(fleet.written[bay]) for bay in fleet.written}
        fleet.pump(args.seconds)
        hz = os.sysconf("SC_CLK_TCK")
        cpu = [100.0 * (fleet.ticks(m.pid) - t0[bay]) / hz / args.seconds for bay, m in fleet.monitors]
        rss = [fleet.rss_kb(m.pid) for _, m in fleet.monitors]
        limits = {bay: len(fleet.written[bay]) for bay in fleet.written}
        fleet.pump(5)  # what is in flight arrives
        written, got = fleet.counts(limits)
        lat = []
        for bay, stamps in fleet.written.items():
            for seq in range(first[bay] + 1, limits[bay] + 1):
                if seq in fleet.received[bay]:
                    lat.append(1000.0 * (fleet.received[bay][seq] - stamps[seq - 1]))
        print(f"date: {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}, load average {os.getloadavg()[0]:.1f}")
        print(f"{args.chargers} chargers, {args.seconds} s: reports written {written}, received {got}, "
              f"lost {written - got}")
        print(f"latency decode -> subscriber: median {statistics.median(lat):.1f} ms, "
              f"99th percentile {pct(lat, 0.99):.1f} ms ({len(lat)} reports)")
        print(f"CPU per monitor: median {statistics.median(cpu):.2f} %, max {max(cpu):.2f} % of a core; "
              f"RSS median {statistics.median(rss) / 1024:.1f} MB, max {max(rss) / 1024:.1f} MB")
        if args.outage <= 0:
            return
        fleet.broker.kill()
        fleet.broker.wait()
        down = time.monotonic()
        before = {bay: len(fleet.written[bay]) for bay in fleet.written}
        fleet.pump(args.outage)
        backlog = sum(len(fleet.written[b]) - before[b] for b in before)
        marks = {bay: len(fleet.events[bay]) for bay in fleet.events}
        fleet.start_broker()
        back = time.monotonic()
        deadline = back + 600
        def drained(bay):
            return any("spool drained" in line for _, line in fleet.events[bay][marks[bay]:])
        while time.monotonic() < deadline and not all(drained(b) for b in fleet.events):
            fleet.pump(1)
        # Per monitor: the depth at its reconnect and the time until its "spool drained".
        drains, reconnected = [], {}
        for b in fleet.events:
            connected = None
            for t, line in fleet.events[b][marks[b]:]:
                if m := re.search(r"broker connected: .*, (\d+) reports in the spool", line):
                    connected = (t, int(m.group(1)))
                elif "spool drained" in line and connected:
                    drains.append((connected[0], t, connected[1]))
                    reconnected[b] = connected[0]
                    break
        limits = {bay: len(fleet.written[bay]) for bay in fleet.written}
        fleet.pump(5)
        written, got = fleet.counts(limits)
        # The drain of one monitor, seen by the subscriber: from the first to the last arrival
        # of what its spool held at the reconnect.
        rates = []
        for b, at in reconnected.items():
            last = sum(1 for t in fleet.written[b] if t < at)
            held = [t for seq, t in fleet.received[b].items() if before[b] < seq <= last and t >= back]
            if len(held) > 1 and max(held) > min(held):
                rates.append((len(held) - 1) / (max(held) - min(held)))
        if len(drains) == len(fleet.events):
            depth = sum(d for _, _, d in drains)
            span = max(e for _, e, _ in drains) - min(c for c, _, _ in drains)
            print(f"outage {args.outage} s: {backlog} reports spooled meanwhile, {depth} in the spools at the "
                  f"reconnects ({min(c for c, _, _ in drains) - back:.1f} to {max(c for c, _, _ in drains) - back:.1f} s "
                  f"after the broker came back, the backoff's jitter); the fleet drained {span:.1f} s after the "
                  f"first reconnect")
            if rates:
                print(f"drain per monitor at the subscriber: median {statistics.median(rates):.0f} reports/s, "
                      f"slowest {min(rates):.0f} reports/s")
        else:
            print(f"outage {args.outage} s: {backlog} reports spooled; {len(drains)} of {len(fleet.events)} "
                  "monitors drained within 600 s")
        limits = {bay: len(fleet.written[bay]) for bay in fleet.written}
        fleet.pump(5)
        written, got = fleet.counts(limits)
        print(f"after the outage: reports written {written}, received {got}, lost {written - got} "
              f"(broker down {back - down:.0f} s)")
    finally:
        fleet.stop()


if __name__ == "__main__":
    main()
