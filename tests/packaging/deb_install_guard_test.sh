#!/usr/bin/env bash
# The package install test leaves alone an install it did not make. It runs
# deb_install_test.sh as root would, with stand-ins for id, dpkg-query,
# apt-get, cmake and cpack on PATH that change nothing and write down how
# they were called, in two cases: the package already installed, and a file
# of ours already in the folder the README installs into. In each, the test
# must end with 77 (skipped), say why, and neither remove the package nor
# build or install anything.
set -euo pipefail
script=$(cd "$(dirname "$0")" && pwd)/deb_install_test.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

mkdir "$work/bin"
stand_in() {
  printf '#!/bin/sh\n%s\n' "$2" >"$work/bin/$1"
  chmod +x "$work/bin/$1"
}
stand_in id 'echo 0'
# Knows one package, zirovivizur, installed when $FAKE_PACKAGE says so.
stand_in dpkg-query 'for a; do last=$a; done
[ "$last" = zirovivizur ] && [ -n "$FAKE_PACKAGE" ] || { echo "dpkg-query: no packages found matching $last" >&2; exit 1; }
echo "$*" | grep -q Version && echo "install ok installed 2.0.0" || echo "install ok installed"'
for tool in apt-get cmake cpack lintian; do
  stand_in "$tool" "echo \"$tool \$*\" >>\"$work/calls\""
done

# run NAME [VARIABLE=VALUE...]: the install test in that environment.
run() {
  local name=$1 status=0
  shift
  : >"$work/calls"
  env PATH="$work/bin:$PATH" FAKE_PACKAGE= ZV_LOCAL_ROOT="$work/local" "$@" \
    bash "$script" >"$work/out" 2>&1 || status=$?
  [ "$status" = 77 ] || fail "$name: ended with status $status, not 77 (skipped): $(cat "$work/out")"
  grep -q "skipped: .*$reason" "$work/out" || fail "$name: did not say why: $(cat "$work/out")"
  if [ -s "$work/calls" ]; then fail "$name: changed the system: $(cat "$work/calls")"; fi
}

mkdir -p "$work/local/bin"
reason='the package zirovivizur is on this system'
run "package installed" FAKE_PACKAGE=1

touch "$work/local/bin/zirovivizur-dsp"
reason="$work/local/bin/zirovivizur-dsp"
run "a file of ours in /usr/local"

[ "$failures" = 0 ] || exit 1
echo "the install test leaves an install it did not make alone"
