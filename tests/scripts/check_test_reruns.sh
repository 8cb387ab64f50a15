#!/usr/bin/env bash
# Checks the rerun rules of scripts/test.sh on a small ctest project: a tmux test that fails
# once is run again and listed as flaky with its first output kept; a tmux test that always
# fails and an unlabelled test that fails once both count as failures; the summary line
# counts them so.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src"
cat >"$work/src/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(reruns NONE)
enable_testing()
set(count ${CMAKE_BINARY_DIR}/count)
# Each test fails while its run counter is below its threshold.
function(counted name key failures)
  add_test(NAME ${name} COMMAND sh -c "n=$(cat ${count}.${key} 2>/dev/null || echo 0); echo $((n+1)) > ${count}.${key}; echo output of run $((n+1)) of ${key}; [ $n -ge ${failures} ]")
endfunction()
# Names like the discovered ones, with "/" and "." that a pattern must take literally.
counted(Sig/Tmux.Once/hup tmux_once 1)
counted(SigXTmux.Once/hup decoy 0)
counted(tmux_always tmux_always 99)
counted(plain_once plain_once 1)
counted(plain_fine plain_fine 0)
set_tests_properties(Sig/Tmux.Once/hup SigXTmux.Once/hup tmux_always PROPERTIES LABELS tmux)
add_test(NAME skipped_one COMMAND sh -c "exit 77")
set_tests_properties(skipped_one PROPERTIES SKIP_RETURN_CODE 77)
CMAKE
cmake -S "$work/src" -B "$work/build" >/dev/null
# shellcheck source=scripts/test.sh
source "$here/../../scripts/test.sh"
rc=0
run_suite "$work/build" check >"$work/out.log" 2>&1 || rc=$?
fail() { echo "FAIL: $*"; cat "$work/out.log"; exit 1; }
[ "$rc" = 1 ] || fail "run_suite returned $rc, not 1"
grep -q "failed: plain_once tmux_always" "$work/out.log" || fail "wrong final failures"
[ "$(cat "$work/build/count.tmux_once")" = 2 ] || fail "tmux_once ran $(cat "$work/build/count.tmux_once") times"
[ "$(cat "$work/build/count.tmux_always")" = 3 ] || fail "tmux_always ran $(cat "$work/build/count.tmux_always") times"
[ "$(cat "$work/build/count.plain_once")" = 1 ] || fail "plain_once was run again"
[ ${#flaky_report[@]} = 1 ] || fail "flaky list: ${flaky_report[*]}"
kept="$work/build/flaky/Sig_Tmux.Once_hup.log"
case "${flaky_report[0]}" in *"check: Sig/Tmux.Once/hup (first failure: $kept)") ;; *) fail "flaky entry: ${flaky_report[0]}" ;; esac
[ "$(cat "$work/build/count.decoy")" = 1 ] || fail "a passing test that only looks like the flaky one ran again"
grep -q "output of run 1 of tmux_once" "$kept" || fail "first output not kept"
grep -q "output of run 2" "$kept" && fail "later output in the kept file"
grep -q "tmux_always" "$kept" && fail "other test's output in the kept file"
summary=$(summary_line)
[ "$summary" = "3 passed, 2 failed, 1 skipped, 1 flaky" ] || fail "summary: $summary"
# A second, clean suite adds to the same line; without skips or flakes their parts go.
total_passed=0 total_failed=0 total_skipped=0 total_flaky=0
run_suite "$work/build" again >"$work/out.log" 2>&1 || true
total_passed=0 total_failed=0 total_skipped=0 total_flaky=0
count_suite "$work/build/first_run.xml" 0 0
[ "$(summary_line)" = "5 passed, 0 failed, 1 skipped" ] || fail "clean summary: $(summary_line)"
total_skipped=0
[ "$(summary_line)" = "5 passed, 0 failed" ] || fail "plain summary: $(summary_line)"
echo "rerun rules hold"
