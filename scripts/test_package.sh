#!/usr/bin/env bash
# Builds the package from an existing build tree, unpacks it into a temp root and runs every
# installed program from there: scripts/test_package.sh BUILD_DIR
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
done
for f in /usr/bin/install /usr/bin/monitor; do
  [ -e "$root/fs$f" ] && { echo "package: $f would shadow a system command"; status=1; }
done
[ $status -eq 0 ] && echo "package: every program runs from the unpacked package"
exit $status
