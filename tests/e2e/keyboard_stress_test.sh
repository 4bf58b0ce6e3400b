#!/usr/bin/env bash
# 2000 keyboard moves of left band 1 in a row, walking it between Mute and the
# top: every move programs the DSP exactly once, in the order of the keys, and
# the program's peak memory does not grow between move 500 and move 2000.
set -euo pipefail
source "$(dirname "$0")/fault_lib.sh"

# Peak memory under AddressSanitizer reads the program's own use only when the
# sanitizer keeps none of its bookkeeping per allocation: freed blocks held
# back to catch late uses (up to 256 MB) and the call stack of every
# allocation (the fast unwinder through Qt's code makes ever new ones) would
# both read as growth. Without stacks LeakSanitizer cannot tell Qt's blocks
# from ours, so this run leaves leaks to the growth check; every other
# end-to-end run looks for them.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0:malloc_context_size=0:detect_leaks=0"

moves=2000
# The peak still rises by about half a megabyte over the first few hundred
# moves (allocator and caches warming up), then stays put; it is taken as
# the baseline after that.
early=500
# Allowed growth of the peak resident size from move 500 to move 2000. Each
# move allocates and frees the same few texts and paint buffers, yet the
# peak still moves by 300 to 600 kB from run to run on a busy machine (the
# allocator's arenas); 800 bytes kept per move would pass 1 MB.
margin_kb=1024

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

peak_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status"; }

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
peak_early=$(peak_kb)
send_moves $((early + 1)) "$moves"
sleep 0.5
peak_late=$(peak_kb)
echo "peak resident size: $peak_early kB after $early moves, $peak_late kB after $moves"

[ "$(programmings)" = $((start + moves)) ] ||
  fail "$moves moves programmed $(($(programmings) - start)) times"
[ $((peak_late - peak_early)) -le "$margin_kb" ] ||
  fail "peak memory grew by $((peak_late - peak_early)) kB from move $early to move $moves"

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
