#!/usr/bin/env bash
# `zirovivizur-dsp COMMAND ...` runs the control tool installed beside the
# service with the words as typed and ends as the tool ends; the tool is
# found from the service's own file, through links, never through PATH or
# the working folder; a missing tool is named. The service links no Qt.
# No server: a copy of the service in a folder of the test, with a stand-in
# for the tool that prints what it was given.
set -euo pipefail
board=$1
tool_from_board=$2  # the tool's path relative to the service's folder

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A stand-in for the tool: says which one it is and each word in brackets,
# and ends with status 7.
stand_in() {
  mkdir -p "$(dirname "$1")"
  # shellcheck disable=SC2016 # $word is the stand-in's own
  printf '#!/bin/sh\necho "%s"\nfor word; do echo "[$word]"; done\nexit 7\n' "$2" >"$1"
  chmod +x "$1"
}

mkdir -p "$work/install/bin" "$work/cwd" "$work/path" "$work/links"
cp "$board" "$work/install/bin/zirovivizur-dsp"
installed=$work/install/bin/zirovivizur-dsp
tool=$(realpath -m "$work/install/bin/$tool_from_board")
stand_in "$tool" installed
# Decoys where a lookup through PATH or the working folder would find one.
name=$(basename "$tool")
stand_in "$work/path/$name" "from PATH"
stand_in "$work/cwd/$name" "from the working folder"
stand_in "$(realpath -m "$work/cwd/$tool_from_board")" "relative to the working folder"
ln -s "$installed" "$work/links/zirovivizur-dsp"

expected=$(printf '%s\n' installed '[set]' '[R3=+12]' '[]' '[two words]' '[--json]')
for program in "$installed" "$work/links/zirovivizur-dsp"; do
  set +e
  said=$(cd "$work/cwd" && PATH="$work/path:$PATH" "$program" set R3=+12 '' 'two words' --json)
  code=$?
  set -e
  [ "$said" = "$expected" ] || fail "$program handed on: $said"
  [ "$code" = 7 ] || fail "$program ended with status $code, not the tool's 7"
done

# The curve import is one of the commands handed on.
said=$(cd "$work/cwd" && "$installed" import curve.txt) || true
[ "$said" = "$(printf '%s\n' installed '[import]' '[curve.txt]')" ] || fail "import handed on: $said"

# Without the tool: the path it looked for, status 1.
rm "$tool"
set +e
message=$(cd "$work/cwd" && PATH="$work/path:$PATH" "$installed" status 2>&1)
code=$?
set -e
[ "$code" = 1 ] || fail "without the tool the command ended with status $code"
grep -qF "cannot run the control commands' program $tool: No such file or directory" <<<"$message" ||
  fail "without the tool: $message"

# The stand-in for a board is no Qt program.
if ldd "$board" | grep -i 'libQt'; then fail "the service links Qt"; fi
echo "control handoff test passed"
