#!/usr/bin/env bash
# 2000 keyboard moves of left band 1 in a row, walking it between Mute and the
# top: every move programs the DSP exactly once, in the order of the keys, and
# the memory the program holds does not grow between move 500 and move 2000.
# $3: the heap probe to preload (heap_probe.cpp).
set -euo pipefail
source "$(dirname "$0")/fault_lib.sh"
probe=$3

moves=2000
# The program's caches (fonts, glyphs, paint buffers) fill over the first
# moves; the baseline is taken after they have.
early=500
# Allowed growth of the bytes allocated and not freed from move 500 to move
# 2000. Readings at the same point of the walk differ by a few kilobytes from
# run to run (Qt's worker threads, one a processor, hold a little each while
# they live); 800 bytes kept per move would be more than a megabyte.
margin_kb=256

# The walk: 21 steps down from 0 to Mute, then 81 up to the top, 81 down,
# and so on. Down moves towards Mute (position +1), Up towards the top.
keys=()
positions="$work/positions"
position=0
direction=1
for _ in $(seq "$moves"); do
  if [ "$direction" = 1 ] && [ "$position" = 21 ]; then direction=-1; fi
  if [ "$direction" = -1 ] && [ "$position" = -60 ]; then direction=1; fi
  position=$((position + direction))
  if [ "$direction" = 1 ]; then keys+=(Down); else keys+=(Up); fi
  echo "$position"
done >"$positions"

# The program's allocated bytes now, in kB, as the preloaded probe reads them.
heap_kb() {
  local reading="$work/heap" i
  rm -f "$reading"
  kill -USR2 "$pid"
  for ((i = 0; i < 200; i++)); do
    [ -s "$reading" ] && break
    sleep 0.05
  done
  [ -s "$reading" ] || fail "the heap probe did not answer"
  echo $(($(cat "$reading") / 1024))
}

asan=$(ldd "$program" | awk '/libasan/ { print $3 }')
# The sanitizer runtime must come first among the preloaded libraries.
program_env=("LD_PRELOAD=${asan:+$asan }$probe" "ZV_HEAP_PROBE=$work/heap")
start_program
focus_left_band_1
start=$(programmings)

# Sends moves $1..$2 in batches, each batch once the DSP has caught up, so
# the keys never pile up far ahead of the program.
send_moves() {
  local from=$1 to=$2 batch=100 i
  for ((i = from; i <= to; i += batch)); do
    local last=$((i + batch - 1 > to ? to : i + batch - 1))
    xdotool windowfocus --sync "$window"
    xdotool key --delay 15 "${keys[@]:i-1:last-i+1}"
    wait_for_programmings $((start + last)) 60
  done
}

send_moves 1 "$early"
sleep 0.5
heap_early=$(heap_kb)
send_moves $((early + 1)) "$moves"
sleep 0.5
heap_late=$(heap_kb)
echo "allocated: $heap_early kB after $early moves, $heap_late kB after $moves"

[ "$(programmings)" = $((start + moves)) ] ||
  fail "$moves moves programmed $(($(programmings) - start)) times"
[ $((heap_late - heap_early)) -le "$margin_kb" ] ||
  fail "allocated memory grew by $((heap_late - heap_early)) kB from move $early to move $moves"

# Move n's programming carries position n's word in word 17 and 1.0 in all
# others, and is followed by code 100. A position always gives the same word,
# a lower position a greater one (for positive singles the hex digits sort
# like the values), Mute 0, 0 dB 1.0 and the top 1000.0.
awk -F'\t' -v start="$start" -v unity="$WORD_UNITY" -v mute="$WORD_MUTE" -v top="$WORD_TOP" '
  FNR == NR { want[FNR] = $1; next }
  $2 == "VX_PutIntArray" { n++; words = $4; expect_tx = 1; next }
  $2 == "VX_DSPFuncTx" && $3 == 100 {
    if (!expect_tx) { print "code 100 without words before it"; exit 1 }
    expect_tx = 0
    if (n <= start) next
    move = n - start
    count = split(words, w, " ")
    if (count != 32) { print "move " move ": " count " words"; exit 1 }
    for (k = 1; k <= 32; k++)
      if (k != 17 && w[k] != unity) { print "move " move ": word " k " is " w[k]; exit 1 }
    p = want[move]
    if (p in seen && seen[p] != w[17]) { print "move " move ": position " p " gave " w[17] " and before " seen[p]; exit 1 }
    seen[p] = w[17]
  }
  END {
    if (seen[21] != mute || seen[0] != unity || seen[-60] != top) { print "Mute, 0 dB or the top has a wrong word"; exit 1 }
    for (p = -60; p < 21; p++)
      if (!((seen[p] "") > (seen[p + 1] ""))) { print "position " p " does not give more gain than " p + 1; exit 1 }
  }' "$positions" "$trace" || fail "the moves did not program in order"

expect_still_programs
exit_and_check
echo "keyboard stress: passed"
