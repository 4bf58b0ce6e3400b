#!/usr/bin/env bash
# --per-device --new-device flat: a device the board has never played to
# starts flat, measured at that output, while the devices it knows keep
# their curves; --new-device alone, or with a word it does not know, is
# refused. (--new-device current, the default, is board_per_device's.)
set -euo pipefail
root=$1
board=$2
probe=$3
source "$root/tests/live/board_test.sh"
source "$root/tests/live/path_wait.sh"

choose_output() {
  wpctl set-default "$(node_id "$1")"
  for _ in $(seq 100); do [ "$(board_output)" = "$1" ] && break; sleep 0.1; done
  [ "$(board_output)" = "$1" ] || fail "the board plays to '$(board_output)', not $1"
  wait_for_default coravel_equalizer 20 || fail "the board did not take the default back"
}

for wrong in "--new-device flat" "--per-device --new-device loud" "--per-device --new-device"; do
  if "$board" $wrong 2>"$work/refused.txt"; then fail "'$wrong' was taken"; fi
  grep -q "new-device" "$work/refused.txt" || fail "'$wrong': $(cat "$work/refused.txt")"
done

start_sound_session "$work/session" || fail "the sound session did not start"
make_output other_output "Other output" 500
noise="$work/noise.wav"
"$probe" noise "$noise" 3 48000
curve=(right 3 12 left 9 mute left 14 -6)

start_board --per-device --new-device flat
"$probe" program "${curve[@]}" || fail "the board could not be programmed"
expect_curve_at test_output "test_output, set there" "${curve[@]}"
choose_output other_output
grep -q "starting other_output flat, new to the board" "$work/board.log" ||
  fail "the board did not say it starts other_output flat"
expect_curve_at other_output "other_output, new: flat"
choose_output test_output
expect_curve_at test_output "test_output again: its curve" "${curve[@]}"
stop_board
echo "new device test passed"
