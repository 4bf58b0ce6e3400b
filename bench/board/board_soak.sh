#!/usr/bin/env bash
# The board service under load for a long time, by hand: noise played
# through "Coravel Equalizer" all along, and a slider move (a programming)
# every 100 ms, in a private sound session at a quantum of 256. Reports the
# board's resident memory each minute, its growth after the first minute,
# and every xrun PipeWire reports, by node.
#
# Usage: bench/board/board_soak.sh [SECONDS]   (default 600)
set -euo pipefail
seconds=${1:-600}
source "$(dirname "$0")/board_session.sh"
"$bin/sound_probe" noise "$work/noise.wav" 60 48000

"$bin/zirovivizur-dsp" 2>"$work/board.log" &
board_pid=$!
pids+=("$board_pid")
wait_for_default coravel_equalizer 20 || { echo "the board did not start" >&2; exit 1; }
(while true; do pw-play --target coravel_equalizer "$work/noise.wav"; done) &
pids+=($!)
"$bin/board_tool" moves "$seconds" >"$work/moves.log" &
moves_pid=$!
pids+=("$moves_pid")

rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$board_pid/status"; }
echo "minute  board RSS (kB)"
after_first=
for minute in $(seq 0 $((seconds / 60))); do
  [ "$minute" -gt 0 ] && sleep 60
  now=$(rss)
  echo "$minute       $now"
  [ "$minute" = 1 ] && after_first=$now
  last=$now
done
wait "$moves_pid" || { echo "the board stopped answering" >&2; exit 1; }
cat "$work/moves.log"
[ -n "$after_first" ] && echo "RSS growth after the first minute: $((last - after_first)) kB"
echo "xruns PipeWire reported, by node:"
grep -i xrun "$work/session/pipewire.log" | grep -o '([^)]*)' | sort | uniq -c || echo "  none"
kill -TERM "$board_pid"
wait "$board_pid" || echo "the board ended with status $?"
