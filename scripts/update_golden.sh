#!/usr/bin/env bash
# Rewrites the golden screens under tests/golden/ from the current program, on purpose:
#   scripts/update_golden.sh [gtest filter, default every golden screen]
# Look at every changed file (git diff tests/golden) before committing it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build/plain"
[ -f "$dir/CMakeCache.txt" ] || cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j 4 --target test_golden test_install
for t in golden/test_golden install/test_install; do
  CM_UPDATE_GOLDEN=1 "$dir/tests/$t" --gtest_filter="${1:-*Golden*}" | grep "golden screen written" || true
done
git -C "$root" status --short -- tests/golden
