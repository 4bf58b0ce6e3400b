#!/usr/bin/env bash
# The board's preamp on live sound: +12 dB on band 3 of both channels, noise
# at -15 dBFS RMS played into it. Without the preamp the boost drives that
# noise into the limiter now and then; with `preamp auto` the limiter never
# acts, band 3 plays at 0 dB and every other band 12 dB below it. The
# command, status and --json say so, and the preamp is kept across a
# restart; `preamp -6` and `preamp off` likewise.
set -euo pipefail
root=$1
board=$2
probe=$3
source "$root/tests/live/board_test.sh"

start_sound_session "$work/session" || fail "the sound session did not start"
pw-metadata -n settings 0 clock.force-rate 48000 >/dev/null
"$probe" noise "$work/noise.wav" 4 48000 -15

restart_board() {
  stop_board_giving_default_back
  start_board_with_engine
}
# Plays the noise through the board into the output device, recorded in $1.
play_noise() { record_playing "$work/noise.wav" "$1"; }

start_board_with_engine
[ "$(json .preamp.mode)" = off ] || fail "a new board has a preamp: $(json .preamp)"
"$board" set R3=+12 L3=+12 >/dev/null || fail "set failed"
wait_until_settled
play_noise "$work/boosted.wav"
before=$(json .limiter_actions)
echo "without the preamp: the limiter acted $before times"
[ "$before" -gt 0 ] || fail "the boost alone never reached the limiter: the noise is too quiet to show it"

said=$("$board" preamp auto) || fail "preamp auto failed"
[ "$said" = "preamp auto (-12 dB now)" ] || fail "preamp auto said: $said"
wait_until_settled
status=$("$board" status --json) || fail "status --json failed"
for check in '.preamp.mode == "auto"' '.preamp.db == -12' '.preamp.cut_db == null'; do
  jq -e "$check" <<<"$status" >/dev/null || fail "status --json: not $check in $status"
done
"$board" status | grep -q '^Preamp: *auto (-12 dB now)$' || fail "status for people does not show the preamp"
play_noise "$work/lowered.wav"
after=$(json .limiter_actions)
echo "with preamp auto: the limiter acted $((after - before)) times"
[ "$after" = "$before" ] || fail "with preamp auto the limiter acted $((after - before)) times"
"$probe" gains "$work/noise.wav" "$work/lowered.wav" >"$work/gains.txt" || fail "nothing recorded"
echo "with preamp auto:" $(awk '{ printf "%s%s %+.2f", sep, substr($1, 1, 1) $2, $3; sep = "," }' "$work/gains.txt")
awk '{ want = $2 == 3 ? 0 : -12; if ($3 - want > 0.3 || want - $3 > 0.3) { print; bad = 1 } n++ }
     END { exit bad || n != 32 }' "$work/gains.txt" >&2 ||
  fail "with preamp auto the bands do not play at 0 dB (band 3) and -12 dB (the others)"

# Kept across a restart, and so are a fixed cut and off.
restart_board
[ "$(json .preamp.mode)" = auto ] && [ "$(json .preamp.db)" = -12 ] ||
  fail "the restarted board lost the preamp: $(json .preamp)"
[ "$("$board" preamp -6)" = "preamp -6 dB" ] || fail "preamp -6 did not say so"
restart_board
[ "$(json .preamp.mode)" = fixed ] && [ "$(json .preamp.cut_db)" = -6 ] ||
  fail "the restarted board lost the cut: $(json .preamp)"
set +e
message=$("$board" preamp +3 2>&1)
code=$?
set -e
[ "$code" = 2 ] || fail "preamp +3 ended with status $code"
grep -q "only lowers the level" <<<"$message" || fail "preamp +3 said: $message"
[ "$(json .preamp.cut_db)" = -6 ] || fail "a refused preamp changed the cut"
[ "$("$board" preamp off)" = "preamp off" ] || fail "preamp off did not say so"
restart_board
[ "$(json .preamp.mode)" = off ] || fail "the restarted board has a preamp again: $(json .preamp)"
stop_board
echo "preamp test passed"
