#!/usr/bin/env bash
# Builds the package from an existing build tree, unpacks it into a temp root and runs every
# installed program from there; checks that the programs are stripped, the option file is a
# conffile, the completion is there, and lintian (where installed) finds no error:
#   scripts/test_package.sh BUILD_DIR
set -euo pipefail
dir=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
(cd "$dir" && cpack -G DEB -B "$root/out" >/dev/null)
deb=$(ls "$root"/out/*.deb)
dpkg-deb --info "$deb" | grep -E '^ (Package|Version|Depends):'
dpkg -x "$deb" "$root/fs"
status=0
for cmd in charger-monitor charger-install charger-vkrsim charger-protdecode charger-logplot charger-fleet; do
  bin="$root/fs/usr/bin/$cmd"
  page="$root/fs/usr/share/man/man1/$cmd.1.gz"
  if [ ! -x "$bin" ]; then
    case "$cmd" in charger-protdecode|charger-logplot|charger-fleet) continue ;; esac
    echo "package: $cmd missing"; status=1; continue
  fi
  version=$("$bin" --version </dev/null) || { echo "package: $cmd --version failed"; status=1; }
  echo "$cmd: $version"
  [ -f "$page" ] || { echo "package: manual page of $cmd missing"; status=1; }
  if file "$bin" | grep -q 'not stripped\|with debug_info'; then
    echo "package: $cmd is not stripped"; status=1
  fi
  [ -f "$root/fs/usr/share/bash-completion/completions/$cmd" ] ||
    { echo "package: bash completion of $cmd missing"; status=1; }
done
for f in copyright changelog.Debian.gz; do
  [ -f "$root/fs/usr/share/doc/charger-monitor/$f" ] || { echo "package: $f missing"; status=1; }
done
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles 2>/dev/null | grep -qx /etc/charger-monitor/monitor.ini ||
  { echo "package: /etc/charger-monitor/monitor.ini is no conffile"; status=1; }
if command -v lintian >/dev/null; then
  # lintian warns when it runs as root; only its E: lines fail the check.
  rc=0
  lintian --tag-display-limit 0 "$deb" 2>"$root/lintian.err" >"$root/lintian.txt" || rc=$?
  cat "$root/lintian.txt"
  if [ "$rc" -gt 1 ]; then
    echo "package: lintian did not run (exit $rc)"; cat "$root/lintian.err"; status=1
  elif grep -q '^E: ' "$root/lintian.txt"; then
    echo "package: lintian finds errors"; status=1
  else
    echo "package: lintian finds no error"
  fi
else
  echo "package: lintian is not installed, not run"
fi
for f in /usr/bin/install /usr/bin/monitor; do
  [ -e "$root/fs$f" ] && { echo "package: $f would shadow a system command"; status=1; }
done
[ $status -eq 0 ] && echo "package: every program runs from the unpacked package"
exit $status
