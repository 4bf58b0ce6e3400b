#!/usr/bin/env bash
# The board with live sound, end to end: a private bus, PipeWire and
# WirePlumber with a null sink "test_output"; the board zirovivizur-dsp; the
# real program on a virtual display, its library connected to the board.
# Noise played into "Coravel Equalizer" and recorded from the null sink shows
# the gains set with the keyboard, during the session and after the program
# has ended. Then the board is killed mid-session: the program goes on
# in-process, and the board started again brings its gains back.
set -euo pipefail
program=$1
root=$2
board=$3
probe=$4
source "$root/scripts/virtual-display.sh"
source "$root/tests/live/sound_session.sh"
source "$root/tests/e2e/trace_counts.sh"
source "$root/tests/live/expect_curve.sh"
source "$root/tests/live/serving_board.sh"

: "${LSAN_OPTIONS:=suppressions=$root/tests/lsan.supp:print_suppressions=0}"
export LSAN_OPTIONS
# The library finds the board where a desktop session has it.
unset RUDEVOVED_SOCKET

work=$(mktemp -d)
trace="$work/trace.log"
errors="$work/errors.log"
board_log="$work/board.log"
pid= board_pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "$board_pid" ] && kill -KILL "$board_pid" 2>/dev/null
  stop_virtual_display
  stop_sound_session
  cd /
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  for log in "$board_log" "$errors"; do
    [ -s "$log" ] && { echo "--- $log:" >&2; tail -n 30 "$log" >&2; }
  done
  exit 1
}

start_sound_session "$work/session" || fail "the sound session did not start"
socket="$XDG_RUNTIME_DIR/zirovivizur/dsp.socket"
start_virtual_display
noise=$work/noise.wav
"$probe" noise "$noise" 4 48000

start_program() {
  mkdir -p "$work/app"
  cd "$work/app"
  RUDEVOVED_TRACE="$trace" "$program" 2>>"$errors" &
  pid=$!
  window=$(wait_for_window "Coravel Equalizer") || fail "the window did not appear"
}

exit_program() {
  choose_exit "$window"
  wait_for_exit "$pid" 30 || fail "the program did not end"
  pid=
  [ "$EXIT_STATUS" = 0 ] || fail "the program ended with status $EXIT_STATUS"
  if grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$errors"; then
    fail "the sanitizers reported an error"
  fi
  [ "$(cut -f2 "$trace" | tail -n 1)" = VX_Close ] || fail "VX_Close is not the last call"
}

# --- The program sets the gains through the board.
start_serving_board
start_program
# Focus starts on "DLL Version": 17 Tabs reach left band 9, End mutes it;
# 10 more reach right band 3, twelve Ups give it +12 dB.
send_keys "$window" $(printf 'Tab %.0s' $(seq 17)) End
send_keys "$window" $(printf 'Tab %.0s' $(seq 10)) $(printf 'Up %.0s' $(seq 12))
wait_for_programmings 14
wait_for_saved 'session 1' || fail "the board holds no session: the library did not connect"
expect_curve_at test_output "during the session" right 3 12 left 9 mute
exit_program

# --- The board plays on with the gains after the program has ended.
wait_for_saved 'session 0' || fail "the program's VX_Close did not reach the board"
expect_curve_at test_output "after the program ended" right 3 12 left 9 mute

# --- The board killed mid-session: the program goes on in-process.
: >"$trace"
start_program
send_keys "$window" $(printf 'Tab %.0s' $(seq 9)) End  # left band 1: Mute
wait_for_programmings 2
# Killed, it keeps what it had written: the state of the mute, once on disk.
wait_for_saved "gains( [0-9A-F]{8}){16} 00000000( [0-9A-F]{8}){15}" ||
  fail "the board did not write the mute of left band 1"
kill -KILL "$board_pid"
wait "$board_pid" 2>/dev/null || true
board_pid=
send_keys "$window" Home  # left band 1 to the top, in-process now
wait_for_programmings 3
exit_program

# --- The board started again brings back the gains it last had.
start_serving_board
grep -q 'restored' "$board_log" || fail "the board did not restore its state"
expect_curve_at test_output "after the board's restart" left 1 mute
kill -TERM "$board_pid"
wait "$board_pid" || fail "the board ended with status $?"
board_pid=
wait_for_default test_output 10 || fail "the old default output did not come back"
echo "live audio end-to-end test passed"
