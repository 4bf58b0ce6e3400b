#!/usr/bin/env bash
# Our library missing: the program alone in a folder is refused by the loader,
# with the loader's message and a non-zero status, before it calls anything.
# With the library put next to it, the same file starts and works.
set -euo pipefail
source "$(dirname "$0")/fault_lib.sh"
unset LD_LIBRARY_PATH

if ldconfig -p | grep -q 'libRUDEVOVED\.so'; then
  echo "SKIP: a libRUDEVOVED.so is installed system-wide, so the program always finds one"
  exit 77
fi

alone="$work/alone"
mkdir "$alone"
cp "$program" "$alone/"
binary="$alone/$(basename "$program")"

cd "$work"
status=0
RUDEVOVED_TRACE="$trace" timeout 30 "$binary" 2>"$errors" || status=$?
[ "$status" != 0 ] || fail "the program started without its library"
[ "$status" != 124 ] || fail "the program did not end"
grep -qE 'libRUDEVOVED\.so[.0-9]*: cannot open shared object file' "$errors" ||
  fail "no loader message about libRUDEVOVED.so"
[ ! -e "$trace" ] || fail "the library was called"
echo "without its library: status $status, $(head -n 1 "$errors")"

# The file with its version and the names that link to it.
cp -P "$(dirname "$program")"/libRUDEVOVED.so* "$alone/"
: >"$errors"
start_program "$binary"
focus_left_band_1
expect_still_programs
exit_and_check
echo "library missing: passed"
