#!/usr/bin/env bash
# Checks scripts/format.sh on a small git tree with the repo's .clang-format: --check names
# only the C++ files that differ (a name with a blank included) and exits 1, changes nothing;
# the plain run formats them, after which --check passes; a path limits both.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts" "$work/a b" "$work/lib"
cp "$repo/scripts/format.sh" "$work/scripts/"
cp "$repo/.clang-format" "$work/"
printf 'int  Sum(int a,int b){return a+b;}\n' >"$work/a b/messy one.cpp"
printf 'int Product(int a, int b) { return a * b; }\n' >"$work/lib/tidy.h"
printf 'int  y;\n' >"$work/lib/untracked.cpp"
printf 'int  z;\n' >"$work/notes.txt"
git -C "$work" init -q
git -C "$work" add scripts .clang-format "a b" lib/tidy.h notes.txt
fail() { echo "FAIL: $*"; exit 1; }

rc=0
out=$("$work/scripts/format.sh" --check 2>/dev/null) || rc=$?
[ "$rc" = 1 ] || fail "--check on a messy file returned $rc, not 1"
[ "$out" = "a b/messy one.cpp" ] || fail "--check named: $out"
grep -q "int  Sum" "$work/a b/messy one.cpp" || fail "--check changed the file"

"$work/scripts/format.sh" --check lib >/dev/null || fail "--check lib saw a difference"

"$work/scripts/format.sh" || fail "formatting returned $?"
grep -qx "int Sum(int a, int b) { return a + b; }" "$work/a b/messy one.cpp" ||
  fail "not formatted: $(cat "$work/a b/messy one.cpp")"
grep -q "int  y" "$work/lib/untracked.cpp" || fail "an untracked file was formatted"
grep -q "int  z" "$work/notes.txt" || fail "a text file was formatted"
"$work/scripts/format.sh" --check >/dev/null || fail "--check after formatting returned $?"
echo "format.sh: check and in-place modes as expected"
