#!/usr/bin/env bash
# The response window of the real program with our library: Alt+V, R opens
# it and it measures; ten quick keyboard moves with the window open program
# ten times and are followed by exactly one measurement, after the quiet
# time, with the calls and waits of "Read Tx Function".
set -euo pipefail
source "$(dirname "$0")/fault_lib.sh"

# Measurements (and "Read Tx Function" reports) so far: replies to 201.
measurements() { grep -c $'\tVX_DSPFuncRx\t201\t' "$trace" || true; }

wait_for_measurements() {
  local count=$1
  for _ in $(seq 200); do
    [ "$(measurements)" -ge "$count" ] && return 0
    sleep 0.1
  done
  fail "the DSP measured $(measurements) times, expected $count"
}

start_program
send_keys "$window" alt+v
sleep 0.5
xdotool key r
wait_for_window "Frequency Response" >/dev/null || fail "Alt+V, R opened no response window"
wait_for_measurements 1

# Back in the main window, 27 Tabs from "DLL Version" reach right band 3;
# ten Up keys raise it to +10 dB. The keys reach the program queued, as an
# operator's quick moves do, whatever the machine's load does to xdotool:
# five while it is held, then, 0.1 s into handling them, it is held again
# for longer than the quiet time while the other five queue. They are all
# handled before a measurement.
before=$(programmings)
send_keys "$window" $(printf 'Tab %.0s' $(seq 27))
kill -STOP "$pid"
send_keys "$window" Up Up Up Up Up
kill -CONT "$pid"
sleep 0.1
kill -STOP "$pid"
send_keys "$window" Up Up Up Up Up
sleep 0.6
kill -CONT "$pid"
wait_for_programmings $((before + 10))
wait_for_measurements 2
sleep 1.5
[ "$(programmings)" = $((before + 10)) ] || fail "ten moves programmed $(($(programmings) - before)) times"
[ "$(measurements)" = 2 ] || fail "$(($(measurements) - 1)) measurements after the moves, not one"
# 10^(10/20) as a single.
[ "$(last_word 3)" = 404A62C2 ] || fail "right band 3 was programmed with $(last_word 3)"

# After the opening measurement: the ten programmings, then one measurement
# (201, its reply size, the 64 words), 300 ms after the last programming and
# 100 ms between asking and reading the reply size.
awk -F'\t' '
  $2 == "VX_GetIntArray" && !opened { opened = 1; next }
  !opened { next }
  $2 == "VX_DSPFuncTx" && $3 == 100 { if (asked) { print "a programming after the measurement"; exit 1 }
                                      programmed++; last = $1; next }
  $2 == "VX_PutIntArray" { next }
  $2 == "VX_DSPFuncTx" && $3 == 201 && $4 == 0 && !asked { asked = $1; next }
  $2 == "VX_DSPFuncRx" && $3 == 201 && asked && !replied { replied = $1; next }
  $2 == "VX_GetIntArray" && $3 == 64 && replied && !read { read = 1; next }
  $2 == "VX_DSPFuncTx" || $2 == "VX_DSPFuncRx" || $2 == "VX_GetIntArray" { print "unexpected " $2 " " $3; exit 1 }
  END {
    if (programmed != 10) { print programmed " programmings before the measurement"; exit 1 }
    if (!read) { print "the measurement did not read the 64 words"; exit 1 }
    if (asked - last < 300) { print "measured " asked - last " ms after the last programming"; exit 1 }
    if (replied - asked < 100) { print "reply size read " replied - asked " ms after asking"; exit 1 }
  }' "$trace" || fail "the trace after opening the window"

exit_and_check
echo "response window: passed"
