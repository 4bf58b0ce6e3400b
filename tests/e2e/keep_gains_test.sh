#!/usr/bin/env bash
# The program started again beside a board that holds a curve, with "Keep the
# DSP's Gains at Start" off (the first argument "off") and turned on from the
# menu in the first run ("on"). Off, the start programs the board flat, as it
# always has. On, the start reads the 32 gains back and programs nothing, the
# sliders stand at the curve (left band 1 at +60 dB, band 2 at Mute), and
# "Program" sends that curve again. The choice is remembered in the user's
# settings; the board, its socket and its state are the test's own.
set -euo pipefail
source "$(dirname "$0")/fault_lib.sh"
choice=$3
board=$4

export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
export RUDEVOVED_SOCKET="$work/dsp.socket"
"$board" --keep-default >"$work/board.log" 2>&1 &
board_pid=$!
trap 'kill "$board_pid" 2>/dev/null; cleanup_fault_test' EXIT
for _ in $(seq 200); do [ -S "$RUDEVOVED_SOCKET" ] && break; sleep 0.1; done
[ -S "$RUDEVOVED_SOCKET" ] || fail "the board did not open its socket"

# First run: the curve, and the choice.
start_program
wait_for_programmings 1
focus_left_band_1
expect_one_programming Home "$WORD_TOP"
send_keys "$window" Tab
before=$(programmings)
send_keys "$window" End
wait_for_programmings $((before + 1))
[ "$(last_word 18)" = "$WORD_MUTE" ] || fail "left band 2 was not muted"
if [ "$choice" = on ]; then
  send_keys "$window" alt+s
  sleep 0.5
  xdotool key k
  sleep 0.5
fi
exit_and_check
settings="$XDG_CONFIG_HOME/Coravel/ZiroviVizur.conf"
if [ "$choice" = on ]; then
  grep -qx 'keepDspGains=true' "$settings" || fail "the choice was not remembered in $settings"
else
  ! grep -q 'keepDspGains=true' "$settings" 2>/dev/null || fail "the choice is on in $settings"
fi

# Second run, its trace alone.
mv "$trace" "$work/first-run.log"
start_program
sleep 1
start_calls=$(ops | paste -sd' ')
if [ "$choice" = on ]; then
  expected="VX_Initialize VX_DSPFuncTx VX_DSPFuncRx VX_GetIntArray VX_GetIntArray"
  [ "$start_calls" = "$expected" ] || fail "the start made \"$start_calls\", not \"$expected\""
  grep -q $'\tVX_DSPFuncTx\t200\t0$' "$trace" || fail "the start did not ask for the gains (200)"
else
  expected="VX_Initialize VX_PutIntArray VX_DSPFuncTx"
  [ "$start_calls" = "$expected" ] || fail "the start made \"$start_calls\", not \"$expected\""
  [ "$(last_word 17)" = "$WORD_UNITY" ] || fail "the start did not program flat"
fi

# "Program" (five Tabs from "DLL Version") sends what the sliders show.
send_keys "$window" Tab Tab Tab Tab Tab space
wait_for_programmings $([ "$choice" = on ] && echo 1 || echo 2)
if [ "$choice" = on ]; then
  slider_words=("$WORD_TOP" "$WORD_MUTE")
else
  slider_words=("$WORD_UNITY" "$WORD_UNITY")
fi
[ "$(last_word 17)" = "${slider_words[0]}" ] || fail "left band 1 stands at $(last_word 17)"
[ "$(last_word 18)" = "${slider_words[1]}" ] || fail "left band 2 stands at $(last_word 18)"
for n in 1 16 19 32; do
  [ "$(last_word $n)" = "$WORD_UNITY" ] || fail "word $n is $(last_word $n), not 0 dB"
done
exit_and_check
echo "restart with the choice $choice: start \"$start_calls\""
