#!/usr/bin/env bash
# The release preset, which ./run and the Debian package build, defines no
# benchmark; the bench preset, which bench/run-all builds, defines them all.
# Each preset is configured into a scratch folder of its own, and configures
# without a warning or a package it could not find: a dependency missing
# from scripts/install-packages shows there first.
set -euo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$root"

benchmarks=(program_bench transfer_bench engine_bench board_absent_bench startup_baseline
  startup_probe board_tool)
status=0
for preset in release bench; do
  cmake --preset "$preset" -B "$work/$preset" >"$work/$preset.log" 2>&1
  if grep -E 'Could NOT find|CMake Warning' "$work/$preset.log" >&2; then
    echo "FAIL: preset $preset: configuring is not clean" >&2
    status=1
  fi
  targets=$(cmake --build "$work/$preset" --target help | sed -n 's/: .*//p')
  for name in "${benchmarks[@]}"; do
    defined=no
    grep -qx "$name" <<<"$targets" && defined=yes
    expected=no
    [ "$preset" = bench ] && expected=yes
    if [ "$defined" != "$expected" ]; then
      echo "FAIL: preset $preset: $name defined: $defined, expected: $expected" >&2
      status=1
    fi
  done
done
[ "$status" = 0 ] && echo "release builds no benchmark, bench builds them all"
exit "$status"
