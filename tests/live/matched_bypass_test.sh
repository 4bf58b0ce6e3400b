#!/usr/bin/env bash
# The matched bypass on live sound: +6 dB on every band, noise played
# through the board. `bypass on --matched` then plays the noise within
# 0.5 dB of the level the curve played it at, and says the level it took;
# the plain bypass plays it 6 dB lower. The levels are the recordings' RMS.
set -euo pipefail
root=$1
board=$2
probe=$3
source "$root/tests/live/board_test.sh"

start_sound_session "$work/session" || fail "the sound session did not start"
pw-metadata -n settings 0 clock.force-rate 48000 >/dev/null
# Quiet enough that +6 dB leaves the noise's peaks below the limiter.
"$probe" noise "$work/noise.wav" 5 48000 -24

start_board_with_engine
# Plays the noise through the board into the output device, recorded in $1.
play_noise() { record_playing "$work/noise.wav" "$1"; }
level() { "$probe" level "$work/noise.wav" "$1" | awk '{ print $2 }'; }
near() { awk -v a="$1" -v b="$2" -v d="$3" 'BEGIN { x = a - b; exit !(x <= d && -x <= d) }'; }

bands=()
for band in $(seq 16); do bands+=("R$band=+6" "L$band=+6"); done
"$board" set "${bands[@]}" >/dev/null || fail "set failed"
wait_until_settled
play_noise "$work/curve.wav"
curve=$(level "$work/curve.wav") || fail "nothing recorded through the curve"
echo "the curve plays the noise at $curve dBFS"

said=$("$board" bypass on --matched) || fail "bypass on --matched failed"
echo "$said"
taken=$(sed -n 's/^bypass on (matched, \([-+0-9.]*\) dB)$/\1/p' <<<"$said")
[ -n "$taken" ] || fail "bypass on --matched said: $said"
near "$taken" 6 0.5 || fail "the matched bypass took $taken dB, not about +6 dB"
"$board" status | grep -q "^Bypass: *on (matched, $taken dB)$" ||
  fail "status does not show the matched bypass"
jq -e '.bypass == true and .bypass_matched_db > 5.5 and .bypass_matched_db < 6.5' \
  <<<"$("$board" status --json)" >/dev/null || fail "status --json: $("$board" status --json)"
wait_until_settled
play_noise "$work/matched.wav"
matched=$(level "$work/matched.wav") || fail "nothing recorded through the matched bypass"
echo "the matched bypass plays it at $matched dBFS"
near "$matched" "$curve" 0.5 || fail "the matched bypass plays at $matched dBFS, the curve at $curve"

[ "$("$board" bypass on)" = "bypass on" ] || fail "the plain bypass did not say so"
[ "$(json .bypass_matched_db)" = null ] || fail "the plain bypass says it is matched"
wait_until_settled
play_noise "$work/plain.wav"
plain=$(level "$work/plain.wav") || fail "nothing recorded through the plain bypass"
echo "the plain bypass plays it at $plain dBFS"
near "$plain" "$(awk -v c="$curve" 'BEGIN { print c - 6 }')" 0.5 ||
  fail "the plain bypass plays at $plain dBFS, not 6 dB below the curve's $curve"
[ "$(json .limiter_actions)" = 0 ] || fail "the limiter acted: the noise is too loud to compare levels"
stop_board
echo "matched bypass test passed"
