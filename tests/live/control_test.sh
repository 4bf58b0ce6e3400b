#!/usr/bin/env bash
# The board's control commands against a running board with live sound:
# `set` then `status --json`; a wrong band and a missing board reported;
# the bypass measured at the output (flat within 0.01 dB while the gains
# stay set, the delay the same, kept across a restart); a switch of phase
# mode while a sine plays, with no step beyond the crossfade's.
set -euo pipefail
root=$1
board=$2
probe=$3
source "$root/tests/live/board_test.sh"

start_sound_session "$work/session" || fail "the sound session did not start"
pw-metadata -n settings 0 clock.force-rate 48000 >/dev/null
"$probe" noise "$work/noise.wav" 3 48000
"$probe" noise "$work/long_noise.wav" 6 48000
"$probe" sine "$work/sine.wav" 14 48000

# What the output device receives while $1 plays; runs $2... meanwhile, after
# $2 seconds (a command of the control, with its arguments)
record_while_playing() {
  local sound=$1 out=$2
  shift 2
  start_recording test_output "$out" || fail "the recorder of the output was never linked to it"
  pw-play --target coravel_equalizer "$sound" &
  local player=$!
  while [ $# -gt 0 ]; do
    sleep "$1"
    "$board" $2 >>"$work/control.log" || fail "'$2' failed while playing"
    shift 2
  done
  wait "$player" || fail "the player failed"
  sleep 0.3
  stop_recording
}

start_board_with_engine

# set, then status --json.
"$board" set R3=+12 L9=mute L1=-6 || fail "set failed"
status=$("$board" status --json) || fail "status --json failed"
echo "status: $status"
for check in '.gains.R3 == 12' '.gains.L9 == "Mute"' '.gains.L1 == -6' '.gains.R1 == 0' \
  '.bypass == false' '.phase == "linear"' '.rate == 48000' '.delay_frames == 928' \
  '.output.name == "test_output"' '.output.description == "Test output"' '.limiter_actions == 0'; do
  jq -e "$check" <<<"$status" >/dev/null || fail "status --json: not $check"
done
"$board" status | grep -q '^Bypass: *off$' || fail "status for people does not say the bypass is off"

# A wrong band or value changes nothing and says which.
set +e
message=$("$board" set R3=0 R17=+3 2>&1)
code=$?
set -e
[ "$code" = 2 ] || fail "set R17=+3 ended with status $code"
grep -q "no band 'R17'" <<<"$message" || fail "set R17=+3 said: $message"
[ "$(json .gains.R3)" = 12 ] || fail "a refused set changed R3"
# No board at the socket named: the message says where it looked.
set +e
message=$(RUDEVOVED_SOCKET="$work/nowhere.socket" "$board" status 2>&1)
code=$?
set -e
[ "$code" = 1 ] || fail "status without a board ended with status $code"
grep -q "nothing answers at $work/nowhere.socket" <<<"$message" || fail "without a board: $message"

# The gains play; bypassed, the sound passes unchanged while they stay set.
record_while_playing "$work/noise.wav" "$work/gains.wav"
"$probe" gains "$work/noise.wav" "$work/gains.wav" >"$work/gains.txt"
r3=$(awk '$1 == "right" && $2 == 3 { print $3 }' "$work/gains.txt")
echo "with the gains: R3 $r3 dB"
awk -v g="$r3" 'BEGIN { exit !(g > 11.5 && g < 12.5) }' || fail "R3 plays at $r3 dB, not +12"
[ "$("$board" bypass on)" = "bypass on" ] || fail "bypass on did not say so"
wait_until_settled
record_while_playing "$work/noise.wav" "$work/bypassed.wav"
flat=$("$probe" flat "$work/noise.wav" "$work/bypassed.wav") || fail "nothing recorded in bypass"
echo "bypassed: $flat"
read -r _ db _ <<<"$flat"
awk -v d="$db" 'BEGIN { exit !(d <= 0.01 && d >= -0.01) }' || fail "bypassed, the output is not flat: $flat"
[ "$(json .gains.R3)" = 12 ] && [ "$(json .bypass)" = true ] ||
  fail "bypassed, the status lost the gains or the bypass"
[ "$(json .delay_frames)" = 928 ] || fail "bypassed, the declared delay is $(json .delay_frames)"

# The same delay: one stretch of noise, the bypass toggled twice while it
# plays; the noise comes equally late all along. A busy machine now and then
# drops a block of the recording or the player, which moves the noise too;
# such a run is made again, up to three times. A bypass that changes the
# delay moves it at every toggle, in every run.
for attempt in 1 2 3; do
  record_while_playing "$work/long_noise.wav" "$work/toggled.wav" 2 "bypass toggle" 2 "bypass toggle"
  "$probe" lags "$work/long_noise.wav" "$work/toggled.wav" >"$work/lags.txt"
  lags=$(sed "s/lag //" "$work/lags.txt" | tr "\n" " ")
  echo "lags across two toggles ($(wc -l <"$work/lags.txt") pieces): $lags"
  [ "$(wc -l <"$work/lags.txt")" -ge 16 ] || fail "too few pieces of noise recorded"
  [ "$(sort -u "$work/lags.txt" | wc -l)" = 1 ] && break
  [ "$attempt" = 3 ] && fail "the delay changed with the bypass in three runs: $lags"
done
[ "$(grep -c "bypass o" "$work/control.log")" = $((2 * attempt)) ] || fail "the toggles did not happen"

# Kept across a restart, the gains with it.
stop_board_giving_default_back
start_board_with_engine
[ "$(json .bypass)" = true ] && [ "$(json .gains.R3)" = 12 ] ||
  fail "the restarted board lost the bypass or the gains"
"$board" bypass off >/dev/null
wait_until_settled

# The phase mode switched while a sine plays: its phase moves by the delay
# that goes (880 frames: 120 degrees at 1 kHz), and there no step between
# two samples is larger than the sine's own plus what the 5 ms crossfade
# (240 frames, raised cosine) may add between two tones: 2A * pi / (2 * 241).
# A busy machine's dropouts elsewhere in the recording are said, not judged.
# The sine is measured on the left channel, made flat for it: in minimum
# phase the delay of a band next to a raised or lowered one is its own.
"$board" set L1=0 L9=0 || fail "set failed"
wait_until_settled
record_while_playing "$work/sine.wav" "$work/switched.wav" 2 "phase minimum"
steps=$("$probe" steps "$work/switched.wav" 120) || fail "the sine was not recorded"
echo "phase switch: $steps"
[[ $steps == "phase moved"* ]] || fail "the switch did not move the sine's phase: $steps"
read -r largest sine amplitude < <(sed -E 's/.*largest step there (.*), sine step (.*), amplitude ([0-9.]*);.*/\1 \2 \3/' <<<"$steps")
awk -v l="$largest" -v s="$sine" -v a="$amplitude" \
  'BEGIN { exit !(l <= (s + 2 * a * 3.14159265 / (2 * 241)) * 1.01) }' ||
  fail "a step of $largest in the sine at the switch, beyond the crossfade's (sine step $sine)"
[ "$(json .phase)" = minimum ] && [ "$(json .delay_frames)" = 48 ] ||
  fail "after the switch the status says $(json .phase) phase, $(json .delay_frames) frames"
stop_board_giving_default_back
echo "control test passed"
