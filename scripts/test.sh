#!/usr/bin/env bash
# Builds and runs every test: a plain build and a sanitizer build (ASan + UBSan).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
jobs=$(nproc)
status=0
for kind in plain asan; do
  dir="$root/build/$kind"
  opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
  [ "$kind" = asan ] && opts+=(-DCM_SANITIZE=ON -DCM_BENCH=OFF)
  echo "== $kind build"
  bash "$root/scripts/build.sh" "$dir" "${opts[@]}"
  echo "== $kind tests"
  # The tmux tests drive real terminals under a loaded machine: a test that fails is run
  # again (up to three runs) and counts only when it fails every time.
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300 --repeat until-pass:3 || status=1
done
exit $status
