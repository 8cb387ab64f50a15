#!/usr/bin/env bash
# Builds the programs and starts the monitor in this terminal on a simulated charger.
#   scripts/demo.sh [monitor options...]        e.g. scripts/demo.sh E LOG BANNER
#   VKRSIM_ARGS="--profile morv --noise 0.05" scripts/demo.sh
#   PROFILE=examples/profiles/ZTR.PRF scripts/demo.sh     a device from a profile file
# F10 ends the monitor; the simulator ends with it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build/plain"
bash "$root/scripts/deps.sh"
echo "building monitor and vkrsim ..."
BUILD_TARGETS="monitor vkrsim" bash "$root/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

# A profile file: the simulator plays that device and the monitor loads the same file. The
# monitor takes it as a DOS path; with no drive mapped, C: is the host root.
sim_profile=()
mon_profile=()
if [ -n "${PROFILE:-}" ]; then
  file=$(realpath "$PROFILE")
  sim_profile=(--profile-file "$file")
  mon_profile=("PROFILE:$file")
fi

out=$(mktemp)
# shellcheck disable=SC2086
"$dir/tools/vkrsim/vkrsim" --pty "${sim_profile[@]}" ${VKRSIM_ARGS:-} >"$out" 2>&1 &
sim=$!
trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null; rm -f "$out"' EXIT
for _ in $(seq 50); do
  [ -s "$out" ] && break
  sleep 0.1
done
pty=$(head -n 1 "$out")
case "$pty" in
  /dev/*) ;;
  *) echo "vkrsim did not start: $(cat "$out")" >&2; exit 1 ;;
esac
status=0
COM1="$pty" "$dir/monitor/monitor" "${mon_profile[@]}" "$@" || status=$?
exit $status
