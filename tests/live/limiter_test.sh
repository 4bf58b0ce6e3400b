#!/usr/bin/env bash
# The board's limiter on live sound: one band at +60 dB (the board's saved
# gains) with test noise played into it. With the limiter (the default) the
# output device receives nothing above -0.1 dBFS and no sample at full
# scale, and the board's status counts the limiter's actions; with
# --no-limiter the same sound clips, so the check can see it, and no action
# is counted.
set -euo pipefail
root=$1
board=$2
probe=$3
source "$root/tests/live/board_test.sh"

start_sound_session "$work/session" || fail "the sound session did not start"
"$probe" noise "$work/noise.wav" 3 48000
# Both channels' band 3 at +60 dB (1000.0), every other band at 0 dB.
unity=$(printf ' 3F800000%.0s' $(seq 16))
loud=$(printf ' 3F800000%.0s' 1 2)' 447A0000'$(printf ' 3F800000%.0s' $(seq 13))
mkdir -p "$XDG_STATE_HOME/zirovivizur"
printf 'zirovivizur-dsp state 1\nsession 0\npath\ngains%s%s\nstaged%s%s\n' \
  "$loud" "$loud" "$unity" "$unity" >"$XDG_STATE_HOME/zirovivizur/dsp-state"

# Plays the noise through the board started with $@ and prints the peaks of
# what the output device received.
peaks_through_board() {
  start_board "$@"
  grep -q restored "$work/board.log" || fail "the board did not take the saved gains"
  record_playing "$work/noise.wav" "$work/out.wav"
  # How often the board says its limiter acted on that noise.
  "$board" status --json | jq -r .limiter_actions >"$work/actions" || fail "status failed"
  stop_board_giving_default_back
  "$probe" peaks "$work/out.wav" || fail "nothing recorded"
}

limited=$(peaks_through_board)
echo "limiter on:  $limited"
read -r peak clipped < <(sed -E 's/peak (.*) dBFS, clipped (.*)/\1 \2/' <<<"$limited")
awk -v p="$peak" 'BEGIN { exit !(p <= -0.1 && p > -6) }' ||
  fail "with the limiter the output peaks at $peak dBFS"
[ "$clipped" = 0 ] || fail "with the limiter $clipped samples clipped"
actions=$(cat "$work/actions")
echo "limiter on:  acted $actions times"
[ "$actions" -gt 0 ] || fail "the status says the limiter never acted"

plain=$(peaks_through_board --no-limiter)
echo "limiter off: $plain"
read -r peak clipped < <(sed -E 's/peak (.*) dBFS, clipped (.*)/\1 \2/' <<<"$plain")
[ "$clipped" -gt 1000 ] || fail "without the limiter only $clipped samples clipped: the noise is too quiet to show it"
[ "$(cat "$work/actions")" = 0 ] || fail "without a limiter the status says it acted $(cat "$work/actions") times"
echo "limiter test passed"
