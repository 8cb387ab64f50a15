#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for a while.
#   scripts/fuzz.sh [seconds per target, default 60] [target name...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}; shift || true
dir="$root/build/fuzz"
CC=clang CXX=clang++ bash "$root/scripts/build.sh" "$dir" -DCM_FUZZ=ON -DCM_SANITIZE=ON -DCM_BENCH=OFF \
  >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$root"/fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
for t in "${targets[@]}"; do
  corpus="$dir/corpus/$t"
  mkdir -p "$corpus"
  echo "== $t for ${seconds}s"
  "$dir/fuzz/$t" -max_total_time="$seconds" "$corpus" 2>&1 | grep -E "^Done|ERROR|SUMMARY|deadly signal" || { echo "$t failed"; exit 1; }
done
