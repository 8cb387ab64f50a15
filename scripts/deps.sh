#!/usr/bin/env bash
# Installs what the build and the tests need, only where a fresh machine lacks it.
set -euo pipefail
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v ninja >/dev/null || need+=(ninja-build)
command -v tmux >/dev/null || need+=(tmux)
command -v rsvg-convert >/dev/null || need+=(librsvg2-bin)
command -v jq >/dev/null || need+=(jq)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
# The fuzz targets: clang with its libFuzzer, ASan and UBSan runtimes.
command -v clang++ >/dev/null || need+=(clang)
rt=$(clang++ -print-runtime-dir 2>/dev/null || true)
[ -n "$rt" ] && [ -f "$rt/libclang_rt.fuzzer-$(uname -m).a" ] || need+=(libclang-rt-dev)
# Packaging and manual pages.
command -v help2man >/dev/null || need+=(help2man)
command -v groff >/dev/null || need+=(groff-base)
command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
command -v file >/dev/null || need+=(file)
command -v lintian >/dev/null || need+=(lintian)
# The broker feed: the MQTT client library, a real broker and its clients for the tests,
# openssl for the tests' own certificate authority.
[ -f /usr/include/MQTTAsync.h ] || need+=(libpaho-mqtt-dev)
command -v mosquitto >/dev/null || [ -x /usr/sbin/mosquitto ] || need+=(mosquitto)
command -v mosquitto_sub >/dev/null || need+=(mosquitto-clients)
command -v openssl >/dev/null || need+=(openssl)
[ -f /usr/include/openssl/ssl.h ] || need+=(libssl-dev)
# Unattended use: log rotation tried with the real logrotate, the unit checked by systemd-analyze.
command -v logrotate >/dev/null || [ -x /usr/sbin/logrotate ] || need+=(logrotate)
command -v systemd-analyze >/dev/null || need+=(systemd)
# The offline tools' benches take a run's peak memory from /usr/bin/time.
[ -x /usr/bin/time ] || need+=(time)
# Bash completion of the programs' words, tried in a test.
[ -f /usr/share/bash-completion/bash_completion ] || need+=(bash-completion)
# The formatter that scripts/format.sh runs (its layout differs between versions).
command -v clang-format-14 >/dev/null || need+=(clang-format-14)
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  if [ "$(id -u)" -eq 0 ]; then SUDO=; else SUDO=sudo; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi
