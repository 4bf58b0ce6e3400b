#!/usr/bin/env bash
# A curve per output device (--per-device), with two outputs in a private
# sound session: a curve set while the sound goes to one output plays there
# and only there; a device never seen before starts with the curve in use;
# choosing each output in turn as the default brings its own curve back, as
# measured at that output; and the board started again keeps both.
set -euo pipefail
root=$1
board=$2
probe=$3
source "$root/tests/live/board_test.sh"

node_id() { pw-dump | jq -r --arg name "$1" '.[] | select(.info.props["node.name"] == $name) | .id'; }
# The $2th "$1" in the board's log (the same move is logged each time).
expect_logged() {
  for _ in $(seq 100); do
    [ "$(grep -cF "$1" "$work/board.log" || true)" -ge "$2" ] && return 0
    sleep 0.1
  done
  fail "the board did not log '$1' $2 times"
}
# Chooses $1 as the default output, as the desktop's sound settings do, and
# waits until the board plays there and holds the default again.
choose_output() {
  wpctl set-default "$(node_id "$1")"
  for _ in $(seq 100); do [ "$(board_output)" = "$1" ] && break; sleep 0.1; done
  [ "$(board_output)" = "$1" ] || fail "the board plays to '$(board_output)', not $1"
  wait_for_default coravel_equalizer 20 || fail "the board did not take the default back"
}

start_sound_session "$work/session" || fail "the sound session did not start"
pw-cli create-node adapter '{ factory.name=support.null-audio-sink node.name=other_output
  node.description="Other output" media.class=Audio/Sink object.linger=true
  audio.position=[FL FR] priority.session=500 }' >/dev/null
wait_for_node_quietly other_output 20 || fail "no second output"
noise="$work/noise.wav"
"$probe" noise "$noise" 3 48000

# Both curves leave some bands at 0 dB that the other one moves.
curve_a=(right 3 12 left 9 mute left 14 -6)
curve_b=(left 3 -12 right 9 6 right 14 mute)

start_board --per-device
expect_logged 'keeping the curve in use for test_output, new to the board' 1
"$probe" program "${curve_a[@]}" || fail "the board could not be programmed"
expect_curve_at test_output "test_output, set there" "${curve_a[@]}"

choose_output other_output
expect_logged 'keeping the curve in use for other_output, new to the board' 1
expect_curve_at other_output "other_output, new: the curve in use" "${curve_a[@]}"
"$probe" program "${curve_b[@]}" || fail "the board could not be programmed"
expect_curve_at other_output "other_output, set there" "${curve_b[@]}"

choose_output test_output
expect_logged 'playing the curve kept for test_output' 1
expect_curve_at test_output "test_output again" "${curve_a[@]}"
choose_output other_output
expect_logged 'playing the curve kept for other_output' 1
expect_curve_at other_output "other_output again" "${curve_b[@]}"

# Stopped, the board gives the default back to the user's last choice,
# other_output; started again, it plays there with that output's curve.
stop_board
wait_for_default other_output 20 || fail "the default did not come back to other_output"
start_board --per-device
for _ in $(seq 100); do [ "$(board_output)" = other_output ] && break; sleep 0.1; done
[ "$(board_output)" = other_output ] || fail "after the restart the board plays to '$(board_output)'"
expect_curve_at other_output "other_output after the restart" "${curve_b[@]}"
choose_output test_output
expect_logged 'playing the curve kept for test_output' 2
expect_curve_at test_output "test_output after the restart" "${curve_a[@]}"
stop_board
echo "curve per device test passed"
