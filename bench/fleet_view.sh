#!/usr/bin/env bash
# The fleet view with many publishing chargers: a Mosquitto on a free localhost port with a
# config of this script, one client publishing the reports of N chargers (a stand-in for N
# publishing monitors), the fleet view on a pty of its own. Prints the fleet view's CPU, the
# bytes it writes to the terminal per second and the time from a report's publication to
# its value on the screen.
#
#   bench/fleet_view.sh [build dir = build/plain] [chargers = 200] [seconds = 30]
set -eu

build=${1:-build/plain}
chargers=${2:-200}
seconds=${3:-30}
tmp=$(mktemp -d)
broker=
trap '[ -n "$broker" ] && kill $broker 2>/dev/null; rm -rf "$tmp"' EXIT

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf 'listener %s 127.0.0.1\nallow_anonymous true\nmax_queued_messages 100000\n' "$port" > "$tmp/mosquitto.conf"
/usr/sbin/mosquitto -c "$tmp/mosquitto.conf" 2>"$tmp/mosquitto.log" &
broker=$!
i=0
until (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null; do
  i=$((i + 1)); [ $i -lt 100 ] || { echo "no broker on port $port" >&2; exit 1; }
  sleep 0.1
done 2>/dev/null
"$build/bench/fleet_load" "$(realpath "$build/fleet/fleet")" "$port" "$chargers" "$seconds"
