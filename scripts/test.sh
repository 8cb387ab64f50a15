#!/usr/bin/env bash
# Builds and runs every test: a plain build and a sanitizer build (ASan + UBSan), warnings
# as errors; then every fuzz target for a short run when clang is there.
#   FUZZ_SECONDS=20 (per target; 0 skips the fuzzing)
#
# Only tests labelled "tmux" (they drive a real terminal, whose timing a loaded machine can
# upset) run again after a failure, up to three runs in all. A test that passes only on a
# rerun is listed at the end as flaky, and the output of its first failure is kept in
# build/<kind>/flaky/. Every other failure counts at once.
#
# The last line of the output is the summary that CI reads, summed over the format check,
# both ctest runs, the package check and the fuzz targets: "N passed, M failed", with
# ", K skipped" and ", F flaky" when there are any (a flaky test counts as passed, and once more as flaky).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)
runs=3
flaky_report=()
total_passed=0 total_failed=0 total_skipped=0 total_flaky=0

summary_line() {
  local line="$total_passed passed, $total_failed failed"
  [ "$total_skipped" -gt 0 ] && line+=", $total_skipped skipped"
  [ "$total_flaky" -gt 0 ] && line+=", $total_flaky flaky"
  printf '%s\n' "$line"
}

# One attribute of the <testsuite> element of a ctest JUnit file (0 when there is none).
junit_count() {
  local n
  n=$(sed -n "s/^[[:space:]]*$2=\"\([0-9]*\)\".*/\1/p" "$1" 2>/dev/null | head -n 1)
  echo "${n:-0}"
}

# Adds a suite's outcome to the summary: its JUnit file of the first run, the final failures
# and the number of flaky tests.
count_suite() {
  local junit_file=$1 n_failed=$2 n_flaky=$3 n_total n_skipped n_passed
  n_total=$(junit_count "$junit_file" tests)
  n_skipped=$(($(junit_count "$junit_file" skipped) + $(junit_count "$junit_file" disabled)))
  n_passed=$((n_total - n_skipped - n_failed))
  total_passed=$((total_passed + (n_passed > 0 ? n_passed : 0)))
  total_failed=$((total_failed + n_failed))
  total_skipped=$((total_skipped + n_skipped))
  total_flaky=$((total_flaky + n_flaky))
}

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
  local junit="$dir/first_run.xml"
  rm -rf "$dir/flaky" "$dir/Testing/Temporary/LastTestsFailed.log" "$junit"
  local first=ok
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest "${ctest_opts[@]}" --output-junit "$junit" || first=failed
  if [ "$first" = ok ]; then
    count_suite "$junit" 0 0
    return 0
  fi
  cp "$dir/Testing/Temporary/LastTest.log" "$dir/first_run.log" 2>/dev/null || : >"$dir/first_run.log"

  local -a failed tmux_tests retry=() final=()
  mapfile -t failed < <(failed_names "$dir")
  if [ ${#failed[@]} -eq 0 ]; then
    echo "== $kind: ctest failed without naming a failed test"
    count_suite "$junit" 1 0
    return 1
  fi
  mapfile -t tmux_tests < <(ctest --test-dir "$dir" -N -L '^tmux$' | sed -n 's/^ *Test *#[0-9]*: //p')
  for name in "${failed[@]}"; do
    if printf '%s\n' "${tmux_tests[@]}" | grep -qxF -- "$name"; then retry+=("$name"); else final+=("$name"); fi
  done
  local -a first_failed=("${retry[@]}")
  local flakes_before=${#flaky_report[@]}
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
  count_suite "$junit" ${#final[@]} $((${#flaky_report[@]} - flakes_before))
  if [ ${#final[@]} -gt 0 ]; then
    echo "== $kind: failed: ${final[*]}"
    return 1
  fi
  return 0
}

# One fuzz line per target ("ok     name: ..." or "FAILED name ..."); a run that ends
# without naming a failed target (its build failed) counts as one failure.
count_fuzz() {
  local log=$1 rc=$2 ok bad
  ok=$(grep -c '^ok ' "$log" || true)
  bad=$(grep -c '^FAILED ' "$log" || true)
  [ "$rc" != 0 ] && [ "$bad" = 0 ] && bad=1
  total_passed=$((total_passed + ok))
  total_failed=$((total_failed + bad))
}

# One step that is no ctest run (a build, the package check): passes or fails as a whole.
count_step() {
  if [ "$1" = 0 ]; then total_passed=$((total_passed + 1)); else total_failed=$((total_failed + 1)); fi
}

main() {
  local status=0 kind dir rc
  # Whatever ends the run, the summary is its last line.
  trap 'rc=$?; [ "$rc" != 0 ] && [ "$total_failed" = 0 ] && total_failed=1; summary_line' EXIT
  bash "$root/scripts/deps.sh"
  # The programs under test must not read the user's own option file.
  export XDG_CONFIG_HOME="$root/build/test-config"
  mkdir -p "$XDG_CONFIG_HOME"

  # Unformatted code fails the run as a step of its own; the builds and tests still run.
  echo "== format"
  rc=0
  bash "$root/scripts/format.sh" --check || rc=$?
  count_step "$rc"
  [ "$rc" = 0 ] || status=1

  for kind in plain asan; do
    dir="$root/build/$kind"
    opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCM_WERROR=ON)
    [ "$kind" = asan ] && opts+=(-DCM_SANITIZE=ON -DCM_BENCH=OFF)
    echo "== $kind build"
    rc=0
    bash "$root/scripts/build.sh" "$dir" "${opts[@]}" || rc=$?
    if [ "$rc" != 0 ]; then
      echo "== $kind build failed"
      count_step "$rc"
      status=1
      continue
    fi
    echo "== $kind tests"
    run_suite "$dir" "$kind" || status=1
  done

  echo "== package"
  rc=0
  bash "$root/scripts/test_package.sh" "$root/build/plain" || rc=$?
  count_step "$rc"
  [ "$rc" = 0 ] || status=1

  if [ "${FUZZ_SECONDS:-20}" != 0 ]; then
    if command -v clang++ >/dev/null; then
      echo "== fuzz targets, ${FUZZ_SECONDS:-20} s each"
      local log="$root/build/fuzz_run.log"
      mkdir -p "$root/build"
      rc=0
      FUZZ_JOBS=${FUZZ_JOBS:-4} FUZZ_WERROR=ON bash "$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-20}" 2>&1 | tee "$log" || rc=$?
      count_fuzz "$log" "$rc"
      [ "$rc" = 0 ] || status=1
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
