#!/usr/bin/env bash
# Runs the shell blocks of the user's and the developer's documentation as written, each from
# a fresh copy of the repo root whose build/ is the real one, so that what they leave behind
# (charge.csv, a regenerated chart) never lands in the source tree:
#   check_readme_commands.sh SOURCE_DIR BUILD_DIR [LIMIT_SECONDS]
# A fenced sh/bash/shell block right after a line <!-- not run: REASON --> is left out.
# The commands name build/plain: in any other build tree the test is skipped (exit 77).
set -euo pipefail
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
limit=${3:-60}
docs=(README.md docs/DEVELOPING.md)
if [ "$build" != "$(realpath -m "$src/build/plain")" ]; then
  echo "skipped: the documented commands use build/plain, this is $build"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The blocks of one Markdown file as files "N.sh" in $2, each starting with a comment that
# names the file and line; the fence's indent (a block inside a list item) is taken off.
extract_blocks() {
  awk -v doc="$1" -v out="$2" '
    function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t]+$/, "", s); return s }
    inside && trim($0) == "```" { inside = 0; close(file); next }
    inside { line = $0; if (substr(line, 1, length(indent)) == indent) line = substr(line, length(indent) + 1); print line >file; next }
    /^[ \t]*```/ {
      lang = trim($0); sub(/^```/, "", lang)
      if (lang ~ /^(sh|bash|shell)$/ && !skip) {
        inside = 1; ++n; file = sprintf("%s/%03d.sh", out, n)
        match($0, /^[ \t]*/); indent = substr($0, 1, RLENGTH)
        printf "# %s:%d\n", doc, NR >file
      } else if (lang != "") {
        inside = 2; file = "/dev/null"
      }
      skip = 0; next
    }
    { skip = (trim($0) ~ /^<!-- not run: .+ -->$/) }
  ' "$src/$1"
}

status=0
ran=0
for doc in "${docs[@]}"; do
  blocks="$work/blocks/$doc"
  mkdir -p "$blocks"
  extract_blocks "$doc" "$blocks"
  for block in "$blocks"/*.sh; do
    [ -e "$block" ] || continue
    root="$work/root"
    rm -rf "$root" "$work/home"
    mkdir -p "$root" "$work/home"
    (cd "$src" && find . -mindepth 1 -maxdepth 1 ! -name build ! -name .git -exec cp -r {} "$root/" \;)
    ln -s "$src/build" "$root/build"
    # timeout leads a process group of its own: what a block leaves running is ended with it.
    (cd "$root" && exec env -u XDG_CONFIG_HOME HOME="$work/home" \
      timeout -k 5 "$limit" bash -e -o pipefail "$block") >"$work/out" 2>&1 </dev/null & pid=$!
    rc=0
    wait "$pid" || rc=$?
    kill -- "-$pid" 2>/dev/null || true
    ran=$((ran + 1))
    if [ "$rc" != 0 ]; then
      status=1
      echo "FAILED (exit $rc) $(head -n 1 "$block" | cut -c3-):"
      sed 1d "$block" | sed 's/^/    /'
      echo "  output:"
      sed 's/^/    /' "$work/out"
    fi
  done
done
# An extractor that finds nothing would pass for the wrong reason.
[ "$ran" -gt 0 ] || { echo "no runnable shell block found in ${docs[*]}"; exit 1; }
[ $status -eq 0 ] && echo "every runnable block of ${docs[*]} ran as written ($ran blocks)"
exit $status
