#!/usr/bin/env bash
# The board's processor time, in the release build, under the usual
# descriptor limit (ulimit -n 1024): with nothing playing, with a 1 kHz sine
# playing through it, and the same again with 1000 idle clients connected;
# for each, the share of one core it used over SECONDS, and while the sine
# plays, the silence a recorder of the output device heard; last, the same
# sine played straight to the device, for the machine's own dropouts.
#
# Usage: bench/board/board_connections.sh [SECONDS]   (default 20)
set -euo pipefail
seconds=${1:-20}
source "$(dirname "$0")/board_session.sh"
"$bin/sound_probe" sine "$work/sine.wav" $((seconds + 2)) 48000
(
  ulimit -n 1024
  exec "$bin/zirovivizur-dsp"
) 2>"$work/board.log" &
board=$!
pids+=("$board")
wait_for_default coravel_equalizer 20

ticks() { sed -E 's/.*\) //' "/proc/$board/stat" | awk '{ print $12 + $13 }'; }
# The share of a core the board uses over the next `seconds`.
share_while() {
  local before after
  before=$(ticks)
  sleep "$seconds"
  after=$(ticks)
  awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$seconds" \
    'BEGIN { printf "%.2f %% of a core (%d ticks in %d s)", 100 * t / hz / s, t, s }'
}

idle() {
  # The nodes suspend a few seconds after the sound stops.
  sleep 8
  echo "$1, nothing playing: $(share_while)"
}

# $1 names the run, $2 the node the sine is played to.
playing() {
  pw-record --format f32 -P '{ stream.capture.sink=true }' --target test_output "$work/rec.wav" &
  local recorder=$! player share
  sleep 0.5
  pw-play --target "$2" "$work/sine.wav" &
  player=$!
  sleep 1
  share=$(share_while)
  wait "$player"
  sleep 0.3
  kill -INT "$recorder"
  wait "$recorder" || true
  echo "$1, sine playing:    $share; at the output: $("$bin/sound_probe" silence "$work/rec.wav")"
}

idle "no clients"
playing "no clients" coravel_equalizer
/usr/bin/python3 "$root/tests/live/idle_clients.py" "$RUDEVOVED_SOCKET" 1000 >"$work/clients.txt" &
pids+=($!)
for _ in $(seq 600); do grep -q '^connected' "$work/clients.txt" && break; sleep 0.1; done
grep -q '^connected 1000$' "$work/clients.txt" || { echo "1000 clients could not connect" >&2; exit 1; }
sleep 1
idle "1000 idle clients"
playing "1000 idle clients" coravel_equalizer
playing "straight to the device" test_output
echo "descriptors the board holds: $(find "/proc/$board/fd" -mindepth 1 | wc -l)"
