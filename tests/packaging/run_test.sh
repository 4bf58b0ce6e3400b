#!/usr/bin/env bash
# ./run as a user without a display starts it: it builds the release preset,
# shows the window on a virtual display, saves a screenshot and exits through
# the menu. The program must start quietly there: no warning of a missing
# runtime folder, and the private folder it was given is gone afterwards.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"

output=$(mktemp)
scratch=$(mktemp -d)
trap 'rm -rf "$output" "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  sed 's/^/  | /' "$output" >&2
  exit 1
}

rm -f build/screenshot.png
# Its own TMPDIR shows whatever ./run leaves behind in the temporary folder.
env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR TMPDIR="$scratch" ./run >"$output" 2>&1 ||
  fail "./run ended with status $?"
grep -q 'The program ended with status 0\.' "$output" || fail "the program did not end cleanly"
[ -s build/screenshot.png ] || fail "no screenshot"
if grep -q 'QStandardPaths\|XDG_RUNTIME_DIR' "$output"; then fail "the program warned about its runtime folder"; fi
left=$(ls -A "$scratch")
[ -z "$left" ] || fail "left behind in the temporary folder: $left"
echo "./run starts, shows and ends the program quietly on a virtual display"
