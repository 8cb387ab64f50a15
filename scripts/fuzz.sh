#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for a while, starting
# from the seed corpus in fuzz/corpus/<target>/. Fails when a target finds a fault; the
# input that shows it is kept in build/fuzz/findings/.
#   scripts/fuzz.sh [seconds per target, default 60] [target name...]
#   FUZZ_JOBS=4 runs that many targets at once (default 1); FUZZ_WERROR=ON (CI) makes
#   compiler warnings errors.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}; shift || true
dir="$root/build/fuzz"
jobs=${FUZZ_JOBS:-1}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$root"/fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
# Only the targets and what they link, not the test programs.
CC=clang CXX=clang++ BUILD_TARGETS="${targets[*]}" bash "$root/scripts/build.sh" "$dir" \
  -DCM_FUZZ=ON -DCM_SANITIZE=ON -DCM_BENCH=OFF -DCM_WERROR="${FUZZ_WERROR:-OFF}" >/dev/null
mkdir -p "$dir/findings" "$dir/logs"

# One target: the seeds plus what earlier runs found, for $seconds.
run_target() {
  local t=$1 corpus="$dir/corpus/$1" seeds="$root/fuzz/corpus/$1"
  mkdir -p "$corpus"
  local -a dirs=("$corpus")
  [ -d "$seeds" ] && dirs+=("$seeds")
  if "$dir/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$dir/findings/$t-" "${dirs[@]}" >"$dir/logs/$t.log" 2>&1; then
    echo "ok     $t: $(grep -E '^Done' "$dir/logs/$t.log" | tail -1)"
  else
    echo "FAILED $t (log: $dir/logs/$t.log)"
    grep -E "ERROR|SUMMARY|deadly signal|Test unit written" "$dir/logs/$t.log" | head -5 | sed 's/^/       /'
    return 1
  fi
}

echo "== ${#targets[@]} fuzz targets, ${seconds}s each, $jobs at a time"
status=0
pids=()
for t in "${targets[@]}"; do
  run_target "$t" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for p in "${pids[@]}"; do wait "$p" || status=1; done
exit $status
