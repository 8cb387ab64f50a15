#!/usr/bin/env bash
# The monitor's libraries link each other one way only: the edges between them in
# cmake --graphviz of a fresh configure go through tsort, which fails on a loop.
#   check_library_cycles.sh SOURCE_DIR
set -euo pipefail
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake -S "$src" -B "$tmp/build" -DCM_BENCH=OFF --graphviz="$tmp/deps.dot" >/dev/null
# Edge lines end with a comment that names both sides: // monitor_app -> monitor_core
sed -n 's|.*// \(monitor_[a-z]*\) -> \(monitor_[a-z]*\)$|\1 \2|p' "$tmp/deps.dot" | sort -u >"$tmp/edges"
# A graph without the layers' arrows would pass for the wrong reason.
for edge in "monitor_app monitor_screens" "monitor_screens monitor_core" "monitor_core monitor_serial"; do
  grep -qxF "$edge" "$tmp/edges" || { echo "missing edge: $edge"; cat "$tmp/edges"; exit 1; }
done
if ! tsort "$tmp/edges" >/dev/null 2>"$tmp/loop"; then
  echo "the monitor's libraries link each other in a loop:"
  cat "$tmp/loop" "$tmp/edges"
  exit 1
fi
