#!/usr/bin/env bash
# Tries the installer in a sandbox: the sample distribution as drive A:, an empty hard disk
# with an AUTOEXEC.BAT as drive C:, and a PATH of C:\DOS. Nothing outside the sandbox is
# touched; the sandbox is listed at the end and kept for a look.
#   scripts/install_sandbox.sh [installer words...]     e.g. scripts/install_sandbox.sh E
#   INSTALL_BIN=path/to/install scripts/install_sandbox.sh   uses that program, builds nothing
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build/plain"
bin=${INSTALL_BIN:-}
if [ -z "$bin" ]; then
  bash "$root/scripts/deps.sh"
  echo "building the installer ..."
  BUILD_TARGETS="${INSTALL_TARGET:-install_program}" bash "$root/scripts/build.sh" "$dir" >/dev/null
  bin="$dir/install/bin/install"
fi

sandbox=$(mktemp -d /tmp/install_sandbox.XXXXXX)
mkdir -p "$sandbox/a" "$sandbox/c/DOS" "$sandbox/ports"
touch "$sandbox/ports/COM1" "$sandbox/ports/COM2"
cp -r "$root/tools/sample_dist/." "$sandbox/a/"
printf '@ECHO OFF\r\nPROMPT $P$G\r\nPATH C:\\DOS\r\n' >"$sandbox/c/AUTOEXEC.BAT"

status=0
(
  cd "$sandbox/a"
  # Only the sandbox drives exist; the PC has two serial ports.
  for v in $(env | sed -n 's/^\(DOSDRIVE_[A-Z]\)=.*/\1/p'); do unset "$v"; done
  export DOSDRIVE_A="$sandbox/a" DOSDRIVE_C="$sandbox/c" DOSPATH='C:\DOS'
  export COM1="$sandbox/ports/COM1" COM2="$sandbox/ports/COM2"
  export COM3="$sandbox/ports/none" COM4="$sandbox/ports/none"
  exec "$bin" 'A:\' "$@"
) || status=$?
echo "exit code $status; the sandbox $sandbox now holds:"
(cd "$sandbox" && find . -print | sort)
echo "--- C:\\AUTOEXEC.BAT"
tr -d '\r' <"$sandbox/c/AUTOEXEC.BAT"
exit $status
