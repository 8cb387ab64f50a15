#!/usr/bin/env bash
# Formats the C++ sources that git tracks by .clang-format, with clang-format 14 (another
# version lays some lines out differently):
#   scripts/format.sh [PATH...]          formats the files in place
#   scripts/format.sh --check [PATH...]  changes nothing; names every file that differs
# PATHs (files or directories) limit it to part of the tree. Exit code 0 when nothing differs
# (or all is formatted), 1 when --check found files that differ, 2 when clang-format is
# missing, of another version, or fails on a file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

check=false
if [ "${1:-}" = "--check" ]; then
  check=true
  shift
fi

formatter=${CLANG_FORMAT:-}
if [ -z "$formatter" ]; then
  formatter=clang-format-14
  command -v "$formatter" >/dev/null || formatter=clang-format
fi
if ! command -v "$formatter" >/dev/null; then
  echo "format.sh: $formatter is not installed (scripts/deps.sh installs clang-format-14)" >&2
  exit 2
fi
if ! "$formatter" --version | grep -q "version 14\."; then
  echo "format.sh: $formatter is not version 14: $("$formatter" --version)" >&2
  exit 2
fi

mapfile -d '' files < <(git ls-files -z -- "${@:-.}" | grep -zE '\.(cpp|h)$' || true)
if [ "${#files[@]}" -eq 0 ]; then
  echo "format.sh: no C++ files tracked under: ${*:-.}" >&2
  exit 2
fi

if ! $check; then
  "$formatter" -i --style=file -- "${files[@]}" || exit 2
  exit 0
fi

formatted=$(mktemp)
trap 'rm -f "$formatted"' EXIT
differ=0
for f in "${files[@]}"; do
  if ! "$formatter" --style=file -- "$f" >"$formatted"; then
    echo "format.sh: clang-format failed on $f" >&2
    exit 2
  fi
  if ! cmp -s "$formatted" "$f"; then
    echo "$f"
    differ=$((differ + 1))
  fi
done
if [ "$differ" -gt 0 ]; then
  echo "format.sh: $differ of ${#files[@]} files differ from .clang-format (scripts/format.sh formats them)" >&2
  exit 1
fi
