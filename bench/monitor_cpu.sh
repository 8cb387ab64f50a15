#!/bin/sh
# CPU use of the monitor running in tmux: on the simulator's 9600-baud stream, and while it
# waits for a connection on a line where nothing is sent.
#
#   bench/monitor_cpu.sh [build dir = build/plain] [seconds = 60]
#
# CPU time of the monitor over the given seconds, after the page (or the waiting screen)
# stands: utime + stime from /proc/<pid>/stat (clock ticks, sampled: coarse for a process
# that runs in short bursts) and the run time of all its threads from
# /proc/<pid>/task/*/schedstat (nanoseconds, exact). Goals: at most 1 % of one core on the
# stream, at most 0.2 % while waiting.
set -eu

build=${1:-build/plain}
seconds=${2:-60}
monitor=$(realpath "$build/monitor/monitor")
vkrsim=$(realpath "$build/tools/vkrsim/vkrsim")
socket=monitor_cpu_$$
tmp=$(mktemp -d)
sim=
trap 'tmux -L $socket kill-server 2>/dev/null || true; [ -n "$sim" ] && kill $sim 2>/dev/null; rm -rf "$tmp"' EXIT

ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
runtime() { cat /proc/"$1"/task/*/schedstat | awk '{ t += $1 } END { printf "%d", t }'; }

# Runs the monitor on COM1=$1 until "$2" shows, then measures; prints the percentage.
measure() {
  tmux -L $socket new-session -d -x 80 -y 25 -c "$tmp" "COM1=$1 COM2=$1 $monitor E; sleep 5"
  pane=$(tmux -L $socket display -p '#{pane_pid}')
  i=0
  until tmux -L $socket capture-pane -p | grep -q "$2"; do
    i=$((i + 1)); [ $i -lt 100 ] || { echo "no '$2' on the screen" >&2; exit 1; }
    sleep 0.1
  done
  pid=$(pgrep -P "$pane" -x monitor)
  sleep 2
  before=$(ticks "$pid"); ns0=$(runtime "$pid")
  sleep "$seconds"
  after=$(ticks "$pid"); ns1=$(runtime "$pid")
  tmux -L $socket send-keys F10
  sleep 1
  tmux -L $socket kill-server 2>/dev/null || true
  awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$seconds" -v ns=$((ns1 - ns0)) \
    'BEGIN { printf "%.3f %% of one core by run time, %.3f %% by ticks (%d of 1/%d s in %d s)\n",
             100 * ns / 1e9 / s, 100 * t / hz / s, t, hz, s }'
}

"$vkrsim" --pty --seed 1 >"$tmp/sim.out" &
sim=$!
until [ -s "$tmp/sim.out" ]; do sleep 0.1; done
printf '9600-baud stream (goal <= 1 %%): '
measure "$(head -1 "$tmp/sim.out")" "F_out"
kill $sim; wait $sim 2>/dev/null || true

# A pty that nobody writes to (the simulator always sends a first report).
python3 -c '
import os, pty, sys, time
m, s = pty.openpty()
print(os.ttyname(s), flush=True)
time.sleep(float(sys.argv[1]))
' $((seconds + 30)) >"$tmp/silent.out" &
sim=$!
until [ -s "$tmp/silent.out" ]; do sleep 0.1; done
printf 'waiting for a connection (goal <= 0.2 %%): '
measure "$(head -1 "$tmp/silent.out")" "Waiting for connection"
