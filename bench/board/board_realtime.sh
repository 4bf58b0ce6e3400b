#!/usr/bin/env bash
# Sound under load: a 1 kHz sine played for 15 s through the board and
# straight to the output device, 3 runs each, interleaved, while two busy
# loops keep both cores occupied; prints the silence a recorder of the
# device heard in each run. With real-time priority the board's silence
# should be no more than the direct path's plus 50 ms per 15 s.
#
# Usage: bench/board/board_realtime.sh [SECONDS]   (default 15)
set -euo pipefail
seconds=${1:-15}
source "$(dirname "$0")/board_session.sh"
"$bin/sound_probe" sine "$work/sine.wav" "$seconds" 48000
"$bin/zirovivizur-dsp" 2>"$work/board.log" &
pids+=($!)
wait_for_default coravel_equalizer 20

busy=()
for _ in 1 2; do
  ( while :; do :; done ) &
  busy+=($!)
  pids+=($!)
done

# Plays the sine to $1 and prints the silence the device's recorder heard.
silence_through() {
  pw-record --format f32 -P '{ stream.capture.sink=true }' --target test_output "$work/rec.wav" &
  local recorder=$!
  sleep 0.5
  pw-play --target "$1" "$work/sine.wav"
  sleep 0.3
  kill -INT "$recorder"
  wait "$recorder" || true
  "$bin/sound_probe" silence "$work/rec.wav"
}

for run in 1 2 3; do
  echo "run $run board:  $(silence_through coravel_equalizer)"
  echo "run $run direct: $(silence_through test_output)"
done
kill "${busy[@]}"
grep -i "priority" "$work/board.log" || echo "the board's audio thread had real-time priority"
