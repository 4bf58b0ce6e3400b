#!/usr/bin/env bash
# Rate changes while sound plays through the board: 40 switches between
# 44.1 and 96 kHz leave its memory where it was after the first few (each
# replaced engine is freed at once), and a client programming the board all
# the while is answered promptly (the engines are made away from PipeWire's
# loop; the bound here only catches a board that stalls, the benchmark
# board_soak.sh has the figures).
set -euo pipefail
root=$1
board=$2
probe=$3
source "$root/tests/live/board_test.sh"
player= client=
# Freed memory goes back to the allocator at once, as it would without the
# sanitizer.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$board_pid/status"; }
switch_to() { switch_rate "$1" "$work/board.log" || fail "no engine for $1 Hz after 15 s"; }

start_sound_session "$work/session" || fail "the sound session did not start"
"$probe" noise "$work/noise.wav" 5 48000
start_board
( while true; do pw-play --target coravel_equalizer "$work/noise.wav"; done ) &
player=$!
running() {
  pw-dump | jq -e 'any(.[]; .type == "PipeWire:Interface:Node"
    and .info.props["node.name"] == "coravel_equalizer" and .info.state == "running")' >/dev/null
}
for _ in $(seq 100); do running && break; sleep 0.1; done
running || fail "nothing plays through the board"

"$probe" answers 600 >"$work/answers.txt" &
client=$!
# The first round trips warm the allocator up (the sanitizer's most of all):
# what counts is that the switches after them add nothing.
for _ in 1 2; do
  switch_to 44100
  switch_to 96000
done
first=$(rss_kb)
for _ in $(seq 18); do
  switch_to 44100
  switch_to 96000
  rss_kb >>"$work/rss.txt"
done
echo "RSS along the way (kB):" $(cat "$work/rss.txt")
last=$(rss_kb)
# A reply later than 2 s makes the client give up.
kill -0 "$client" 2>/dev/null || fail "the client gave up waiting: $(tail -n 1 "$work/answers.txt")"
kill -TERM "$client" 2>/dev/null || true
wait "$client" 2>/dev/null || true
client=
echo "RSS after the first 4 switches: $first kB, after 40: $last kB"
[ $((last - first)) -le 5120 ] || fail "40 rate switches grew the board by $((last - first)) kB"
kill -0 "$board_pid" || fail "the board is gone"
answers=$(tail -n 1 "$work/answers.txt")
echo "while the rate changed: $answers"
slowest=$(sed -E 's/slowest ([0-9.]+) ms.*/\1/' <<<"$answers")
[ -n "$slowest" ] || fail "the client got no answer"
awk -v s="$slowest" 'BEGIN { exit !(s < 1000) }' || fail "a client waited $slowest ms for the board"
stop_board
echo "rate change test passed"
