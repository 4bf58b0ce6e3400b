#!/usr/bin/env bash
# An output taken away and made again under the same node name with a new
# id, as a suspend and resume does, while noise plays through the board
# (--per-device, each output with a curve of its own): meanwhile the board
# plays to the other output with that one's curve, and once the output is
# back it plays there again with its own curve. The time it takes is
# measured and printed; the test waits far longer before it fails.
set -euo pipefail
root=$1
board=$2
probe=$3
source "$root/tests/live/board_test.sh"
source "$root/tests/live/path_wait.sh"

# Chooses $1 as the default, as the desktop's sound settings do.
choose_output() {
  wpctl set-default "$(node_id "$1")"
  wait_for_path "$(playing_to "$1")" 20 || fail "the board does not play to $1"
  wait_for_default coravel_equalizer 20 || fail "the board did not take the default back"
}

start_sound_session "$work/session" || fail "the sound session did not start"
make_output speakers Speakers 500
noise="$work/noise.wav"
"$probe" noise "$noise" 3 48000
"$probe" noise "$work/long_noise.wav" 8 48000
curve_speakers=(right 3 12 left 9 mute left 14 -6)
curve_other=(left 3 -12 right 9 6 right 14 mute)

start_board --per-device
play_on "$work/long_noise.wav"
choose_output test_output
"$probe" program "${curve_other[@]}" || fail "the board could not be programmed"
choose_output speakers
"$probe" program "${curve_speakers[@]}" || fail "the board could not be programmed"
stop_playing
expect_curve_at speakers "speakers, set there" "${curve_speakers[@]}"

play_on "$work/long_noise.wav"
wait_for_path "$(playing_to speakers)" 20 || fail "not playing to speakers"
old_id=$(node_id speakers)
remove_output speakers
wait_for_path "$(playing_to test_output)" 20 ||
  fail "with speakers gone: $("$board" status | head -1)"
made=$(date +%s.%N)
make_output speakers Speakers 500
[ "$(node_id speakers)" != "$old_id" ] || fail "speakers came back under the same id"
# Meant to take at most 2 s.
wait_for_path "$(playing_to speakers)" 20 ||
  fail "speakers back, but: $("$board" status | head -1)"
echo "back in the path to speakers $(seconds_since "$made") s after it came again"
stop_playing
expect_curve_at speakers "speakers again" "${curve_speakers[@]}"
grep -q "playing the curve kept for speakers" "$work/board.log" || fail "no curve kept for speakers"
stop_board
echo "output resume test passed"
