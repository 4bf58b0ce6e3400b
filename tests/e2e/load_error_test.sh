#!/usr/bin/env bash
# The explicit load by name fails while the linked library is there (the test
# build ZiroviVizurUnnamedLibrary): the load-error box comes first, titled with
# the application title, before the window and before any library call; once
# it is closed the program starts as usual.
set -euo pipefail
source "$(dirname "$0")/fault_lib.sh"
title=Zirovivizurunnamedlibrary

cd "$work"
RUDEVOVED_TRACE="$trace" "$program" 2>>"$errors" &
pid=$!
box=$(wait_for_exact_window "$title") || fail "no box titled $title"
if xdotool search --onlyvisible --name "Coravel Equalizer" >/dev/null 2>&1; then
  fail "the window is shown before the load-error box is closed"
fi
[ ! -s "$trace" ] || fail "the library was called before the load-error box was closed"
close_box "$box" || fail "the load-error box did not close"

window=$(wait_for_window "Coravel Equalizer") || fail "the window did not appear"
if xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1; then
  fail "a second box was shown"
fi
wait_for_programmings 1
[ "$(last_word 1)" = "$WORD_UNITY" ] && [ "$(last_word 32)" = "$WORD_UNITY" ] ||
  fail "the start-up programming is not all 0 dB"
focus_left_band_1
expect_still_programs
exit_and_check
echo "load error: passed"
