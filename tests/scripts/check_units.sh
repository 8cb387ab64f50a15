#!/usr/bin/env bash
# The service units of contrib/: systemd-analyze verify finds nothing to say, and the
# security exposure stays below 4.0 ("OK"); the sysusers.d and tmpfiles.d files parse.
# check_units.sh SOURCE_DIR MONITOR_BINARY
set -euo pipefail
src=$1
monitor=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
# The program the package installs stands in the build tree here.
for unit in charger-monitor.service charger-monitor@.service; do
  sed "s#/usr/bin/charger-monitor#$monitor#" "$src/contrib/$unit" >"$work/$unit"
done
for unit in charger-monitor.service charger-monitor@bay1.service; do
  if ! out=$(systemd-analyze verify --man=no "$work/$unit" 2>&1) || [ -n "$out" ]; then
    echo "$unit: verify says:"; echo "$out"; status=1
  fi
  score=$(systemd-analyze security --offline=true "$work/$unit" 2>&1 | sed -n 's/.*Overall exposure level for .*: \([0-9.]*\) .*/\1/p')
  echo "$unit: exposure $score"
  if ! systemd-analyze security --offline=true --threshold=39 "$work/$unit" >/dev/null 2>&1; then
    echo "$unit: exposure $score is not below 4.0"; status=1
  fi
done
# The user first, in a root of its own, then its folders, owned by it.
mkdir -p "$work/root/etc"
if ! out=$(systemd-sysusers --root="$work/root" "$src/contrib/charger-monitor.sysusers" 2>&1) ||
   ! grep -q '^charger:x:[0-9]*:[0-9]*:Charger monitor:/var/lib/charger-monitor:' "$work/root/etc/passwd"; then
  echo "sysusers file:"; echo "$out"; status=1
fi
uid=$(grep '^charger:' "$work/root/etc/passwd" | cut -d: -f3)
if ! out=$(systemd-tmpfiles --root="$work/root" --create "$src/contrib/charger-monitor.tmpfiles" 2>&1) ||
   [ "$(stat -c '%a %u' "$work/root/var/lib/charger-monitor" 2>&1)" != "750 $uid" ]; then
  echo "tmpfiles file:"; echo "$out"; status=1
fi
exit $status
