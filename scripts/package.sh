#!/usr/bin/env bash
# Builds the Debian package of every program: scripts/package.sh [BUILD_DIR]
# The .deb lands in BUILD_DIR/package (default build/package).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build/package-tree}
bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=Release -DCM_BENCH=OFF >/dev/null
(cd "$dir" && cpack -G DEB -B "$dir/package" >/dev/null)
ls "$dir"/package/*.deb
