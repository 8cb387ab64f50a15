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
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  if [ "$(id -u)" -eq 0 ]; then SUDO=; else SUDO=sudo; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi
