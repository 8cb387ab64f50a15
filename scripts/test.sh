#!/usr/bin/env bash
# Builds and runs every test: a plain build and a sanitizer build (ASan + UBSan), warnings
# as errors; then every fuzz target for a short run when clang is there.
#   FUZZ_SECONDS=20 (per target; 0 skips the fuzzing)
#
# Only tests labelled "tmux" (they drive a real terminal, whose timing a loaded machine can
# upset) run again after a failure, up to three runs in all. A test that passes only on a
# rerun is listed at the end as flaky, and the output of its first failure is kept in
# build/<kind>/flaky/. Every other failure counts at once.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)
runs=3
flaky_report=()

# The names in ctest's list of failed tests ("N:name" lines).
failed_names() {
  local list="$1/Testing/Temporary/LastTestsFailed.log"
  if [ -f "$list" ]; then cut -d: -f2- "$list"; fi
}

# Writes the output of test $2 from ctest log $1 into file $3.
extract_output() {
  awk -v name="$2" '
    $0 ~ /^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); inside = ($0 == name) }
    inside { print }
    inside && index($0, "\"" name "\" time elapsed") == 1 { inside = 0 }
  ' "$1" >"$3"
}

# A ctest regex that matches exactly the given names.
exact_regex() {
  local sep="" out="^("
  for n in "$@"; do
    out+="$sep$(printf '%s' "$n" | sed 's/[][\.*^$+?(){}|]/\\&/g')"
    sep="|"
  done
  printf '%s)$' "$out"
}

run_suite() {
  local dir=$1 kind=$2
  local -a ctest_opts=(--test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300)
  rm -rf "$dir/flaky" "$dir/Testing/Temporary/LastTestsFailed.log"
  local first=ok
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest "${ctest_opts[@]}" || first=failed
  [ "$first" = ok ] && return 0
  cp "$dir/Testing/Temporary/LastTest.log" "$dir/first_run.log" 2>/dev/null || : >"$dir/first_run.log"

  local -a failed tmux_tests retry=() final=()
  mapfile -t failed < <(failed_names "$dir")
  if [ ${#failed[@]} -eq 0 ]; then
    echo "== $kind: ctest failed without naming a failed test"
    return 1
  fi
  mapfile -t tmux_tests < <(ctest --test-dir "$dir" -N -L '^tmux$' | sed -n 's/^ *Test *#[0-9]*: //p')
  for name in "${failed[@]}"; do
    if printf '%s\n' "${tmux_tests[@]}" | grep -qxF -- "$name"; then retry+=("$name"); else final+=("$name"); fi
  done
  local -a first_failed=("${retry[@]}")
  local run
  for ((run = 2; run <= runs && ${#retry[@]} > 0; ++run)); do
    echo "== $kind: run $run of the failed tmux tests: ${retry[*]}"
    rm -f "$dir/Testing/Temporary/LastTestsFailed.log"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest "${ctest_opts[@]}" -R "$(exact_regex "${retry[@]}")" || true
    mapfile -t retry < <(failed_names "$dir")
  done
  final+=("${retry[@]}")

  for name in "${first_failed[@]}"; do
    printf '%s\n' "${retry[@]}" | grep -qxF -- "$name" && continue
    mkdir -p "$dir/flaky"
    local file
    file="$dir/flaky/$(printf '%s' "$name" | tr -c 'A-Za-z0-9._-' '_').log"
    extract_output "$dir/first_run.log" "$name" "$file"
    flaky_report+=("$kind: $name (first failure: $file)")
  done
  if [ ${#final[@]} -gt 0 ]; then
    echo "== $kind: failed: ${final[*]}"
    return 1
  fi
  return 0
}

main() {
  local status=0 kind dir
  bash "$root/scripts/deps.sh"
  for kind in plain asan; do
    dir="$root/build/$kind"
    opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCM_WERROR=ON)
    [ "$kind" = asan ] && opts+=(-DCM_SANITIZE=ON -DCM_BENCH=OFF)
    echo "== $kind build"
    bash "$root/scripts/build.sh" "$dir" "${opts[@]}"
    echo "== $kind tests"
    run_suite "$dir" "$kind" || status=1
  done

  echo "== package"
  bash "$root/scripts/test_package.sh" "$root/build/plain" || status=1

  if [ "${FUZZ_SECONDS:-20}" != 0 ]; then
    if command -v clang++ >/dev/null; then
      echo "== fuzz targets, ${FUZZ_SECONDS:-20} s each"
      FUZZ_JOBS=${FUZZ_JOBS:-4} FUZZ_WERROR=ON bash "$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-20}" || status=1
    else
      echo "== fuzz targets skipped: no clang"
    fi
  fi

  if [ ${#flaky_report[@]} -gt 0 ]; then
    echo "== flaky: these tests passed only on a rerun"
    printf '  %s\n' "${flaky_report[@]}"
  fi
  return $status
}

# Sourced (by the check of the rerun rules), it only defines the functions.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  main
fi
