#!/usr/bin/env bash
# How long a client waits for the board while the graph's rate changes: noise
# plays through the board in a private sound session at a quantum of 256, a
# client programs it every 10 ms (put and program, the two calls of a slider
# move) for SECONDS, first with the rate left alone, then while the rate
# switches between 44.1 and 96 kHz over and over, each switch waiting for the
# board's engine at the new rate. Prints the client's slowest answer, median
# and 99th percentile of both. The goal: every answer within 50 ms.
#
# Usage: bench/board/board_rate_answers.sh [SECONDS]   (default 30)
set -euo pipefail
seconds=${1:-30}
source "$(dirname "$0")/board_session.sh"
"$bin/sound_probe" noise "$work/noise.wav" 5 48000
"$bin/zirovivizur-dsp" 2>"$work/board.log" &
pids+=($!)
wait_for_default coravel_equalizer 20 || { echo "the board did not start" >&2; exit 1; }
(while true; do pw-play --target coravel_equalizer "$work/noise.wav"; done) &
pids+=($!)

switch_to() {
  switch_rate "$1" "$work/board.log" || { echo "no engine for $1 Hz after 15 s" >&2; exit 1; }
}

sleep 2
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "rate left alone:  $("$bin/sound_probe" answers "$seconds" flat | tail -n 1)"
"$bin/sound_probe" answers "$seconds" flat >"$work/answers.txt" &
client=$!
pids+=("$client")
switches=0
while kill -0 "$client" 2>/dev/null; do
  switch_to 44100
  switch_to 96000
  switches=$((switches + 2))
done
wait "$client" || { echo "the board stopped answering" >&2; exit 1; }
echo "$switches switches: $(tail -n 1 "$work/answers.txt")"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
