#!/bin/sh
# Soak of unplugs: a headless monitor on a line whose charger is unplugged every period and
# another one (another seed, so other values) plugged in after more than 5 s of silence, as
# a USB adapter under a name that stays (a link the script re-points to each new pty).
# Every other charger is switched on a few seconds before it is plugged in, so the monitor
# joins its stream in the middle of a report; the others start with the plug-in.
#
#   bench/soak_unplug.sh [build dir = build/plain] [minutes = 20] [period seconds = 120]
#
# Checks at the end, from the monitor's JSON lines and what each charger sent (the same
# simulator run into a file, decoded by protdecode):
# - every row is a report one charger sent (no row made of two chargers' bytes);
# - each charger's rows run without a gap from the first one the monitor got after the
#   plug-in (the reports before the reopen went to a line nobody read) to the unplug;
# - the first row of each charger is among its first few reports (a report after a
#   silence is data): the first 8 of one switched on at the plug-in, the first 24 of one
#   switched on 4 s before.
# Prints one line per charger and a summary; exit code 1 when a check fails.
set -eu

build=${1:-build/plain}
minutes=${2:-20}
period=${3:-120}
monitor=$(realpath "$build/monitor/monitor")
vkrsim=$(realpath "$build/tools/vkrsim/vkrsim")
protdecode=$(realpath "$build/tools/protdecode/protdecode")
tmp=$(mktemp -d)
sim=
mon=
trap '[ -n "$sim" ] && kill $sim 2>/dev/null; [ -n "$mon" ] && kill $mon 2>/dev/null; [ -n "${SOAK_KEEP:-}" ] || rm -rf "$tmp"' EXIT

silence=7           # seconds unplugged: more than the 5 s that switch the device off
lostAtPlugIn=8      # reports a charger may send before the monitor's reopen takes it
headStart=4         # seconds a charger joined in the middle of its stream has been running
chargers=$((minutes * 60 / period))

# Starts charger $1 on a new pty, lets it run $2 seconds and points the line's name at it.
plug_in() {
  "$vkrsim" --pty --seed "$1" >"$tmp/pty$1" 2>"$tmp/sim$1.err" &
  sim=$!
  i=0
  until [ -s "$tmp/pty$1" ]; do
    i=$((i + 1)); [ $i -lt 100 ] || { echo "charger $1 gave no pty" >&2; exit 1; }
    sleep 0.05
  done
  sleep "$2"
  ln -sfn "$(head -1 "$tmp/pty$1")" "$tmp/com1.new"
  mv -T "$tmp/com1.new" "$tmp/com1"
}

unplug() {
  ln -sfn "$tmp/gone" "$tmp/com1.new"
  mv -T "$tmp/com1.new" "$tmp/com1"
  kill "$sim"
  wait "$sim" 2>/dev/null || true
  sim=
}

# What charger $1 sends in one period, one "values" object a line, numbered from 1.
sent_values() {
  "$vkrsim" --fast --out "$tmp/sent$1.bin" --seed "$1" --reports $((period * 4))
  "$protdecode" --json "$tmp/sent$1.bin" 2>/dev/null | sed 's/^.*"values": //' >"$tmp/sent$1"
}

for c in $(seq 1 "$chargers"); do sent_values "$c"; done

plug_in 1 0
(cd "$tmp" && COM1="$tmp/com1" COM2="$tmp/com1" exec "$monitor" --headless --json LOG OVERWRITE >json.out 2>events.err) &
mon=$!
for c in $(seq 1 "$chargers"); do
  if [ "$c" -gt 1 ]; then
    if [ $((c % 2)) -eq 1 ]; then plug_in "$c" "$headStart"; else plug_in "$c" 0; fi
  fi
  sleep $((period - silence))
  unplug
  sleep "$silence"
done
kill -TERM "$mon"
wait "$mon" || true
mon=

sed 's/^.*"values": //' "$tmp/json.out" >"$tmp/rows"
awk -v chargers="$chargers" -v lost="$lostAtPlugIn" -v joined=$((lostAtPlugIn + 4 * headStart)) '
  FNR == 1 { file++ }
  file <= chargers { sent[$0] = file ":" FNR; next }
  {
    rows++
    if (!($0 in sent)) { spliced++; next }
    split(sent[$0], at, ":")
    c = at[1]; n = at[2] + 0
    if (!(c in first)) { first[c] = n; order[++chargersSeen] = c }
    else if (n != last[c] + 1) gaps[c] += n - last[c] - 1
    last[c] = n; count[c]++
  }
  END {
    bad = spliced > 0 || chargersSeen != chargers
    for (k = 1; k <= chargersSeen; k++) {
      c = order[k]
      printf "charger %d: rows %d (reports %d to %d), gaps %d\n", c, count[c], first[c], last[c], gaps[c] + 0
      if (gaps[c] > 0 || first[c] > (c % 2 == 1 && c > 1 ? joined : lost)) bad = 1
    }
    printf "%d rows, %d of no charger (spliced), %d of %d chargers seen: %s\n", rows, spliced + 0,
           chargersSeen, chargers, bad ? "FAILED" : "ok"
    exit bad
  }' $(for c in $(seq 1 "$chargers"); do echo "$tmp/sent$c"; done) "$tmp/rows"
grep -c "device off" "$tmp/events.err" | sed 's/^/device-off events: /'
grep -c "device back" "$tmp/events.err" | sed 's/^/device-back events: /'
