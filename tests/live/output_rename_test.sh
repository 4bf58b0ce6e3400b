#!/usr/bin/env bash
# An output whose node name changes, as a Bluetooth profile switch renames
# a headset's node (the one goes, the other comes), while noise plays
# through the board with --per-device: the board follows it to the renamed
# node; the first time, the renamed device plays the headset's curve (not
# the one of the output that stood in for the moment between); switched
# back and forth, each name plays its own curve.
set -euo pipefail
root=$1
board=$2
probe=$3
source "$root/tests/live/board_test.sh"
source "$root/tests/live/path_wait.sh"

choose_output() {
  wpctl set-default "$(node_id "$1")"
  wait_for_path "$(playing_to "$1")" 20 || fail "the board does not play to $1"
  wait_for_default coravel_equalizer 20 || fail "the board did not take the default back"
}
# The headset's profile switched: node $1 gives way to node $2.
switch_profile() {
  remove_output "$1"
  make_output "$2" Headset 2000
}

start_sound_session "$work/session" || fail "the sound session did not start"
make_output headset_a2dp Headset 2000
noise="$work/noise.wav"
"$probe" noise "$noise" 3 48000
"$probe" noise "$work/long_noise.wav" 8 48000
curve_headset=(right 3 12 left 9 mute left 14 -6)
curve_other=(left 3 -12 right 9 6 right 14 mute)
curve_hsp=(right 5 -9 left 12 6)

start_board --per-device
play_on "$work/long_noise.wav"
choose_output test_output
"$probe" program "${curve_other[@]}" || fail "the board could not be programmed"
choose_output headset_a2dp
"$probe" program "${curve_headset[@]}" || fail "the board could not be programmed"

switched=$(date +%s.%N)
switch_profile headset_a2dp headset_hsp
wait_for_path "$(playing_to headset_hsp)" 20 ||
  fail "after the switch: $("$board" status | head -1)"
echo "playing to the renamed headset $(seconds_since "$switched") s after the switch"
stop_playing
expect_curve_at headset_hsp "renamed, new to the board: the headset's curve" "${curve_headset[@]}"
"$probe" program "${curve_hsp[@]}" || fail "the board could not be programmed"

play_on "$work/long_noise.wav"
switch_profile headset_hsp headset_a2dp
wait_for_path "$(playing_to headset_a2dp)" 20 ||
  fail "switched back: $("$board" status | head -1)"
stop_playing
expect_curve_at headset_a2dp "switched back: its own curve" "${curve_headset[@]}"
play_on "$work/long_noise.wav"
switch_profile headset_a2dp headset_hsp
wait_for_path "$(playing_to headset_hsp)" 20 ||
  fail "switched again: $("$board" status | head -1)"
stop_playing
expect_curve_at headset_hsp "switched again: its own curve" "${curve_hsp[@]}"
stop_board
echo "output rename test passed"
