#!/usr/bin/env bash
# The program keeps its board, end to end: the real program on a virtual
# display, driven with the keyboard, its library connected to the board in a
# private sound session. The board is stopped (SIGSTOP) for 2 s and for 3 s
# while the program programs, then let go on; later it is killed, a move is
# made without it, and it is started again while the program runs. Each
# time the calls that follow reach the board, and with them everything the
# program set while the board was away: what plays, recorded from the
# output, shows every move, and the status line gives the time of the last.
set -euo pipefail
program=$1
root=$2
board=$3
probe=$4
source "$root/scripts/virtual-display.sh"
source "$root/tests/live/board_test.sh"
source "$root/tests/live/serving_board.sh"

: "${LSAN_OPTIONS:=suppressions=$root/tests/lsan.supp:print_suppressions=0}"
export LSAN_OPTIONS
trace=$work/trace.log
errors=$work/errors.log
pid= launcher=
cleanup() {
  [ -n "$launcher" ] && kill "$launcher" 2>/dev/null
  stop_virtual_display
  cd /
  stop_board_test
}
trap cleanup EXIT

start_sound_session "$work/session" || fail "the sound session did not start"
socket="$XDG_RUNTIME_DIR/zirovivizur/dsp.socket"
# The program joins the accessibility bus, where its status line is read,
# only when the bus is up before it starts.
dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null ||
  fail "no accessibility bus"
launcher=$(dbus-send --session --dest=org.freedesktop.DBus --print-reply /org/freedesktop/DBus \
  org.freedesktop.DBus.GetConnectionUnixProcessID string:org.a11y.Bus | awk '/uint32/ { print $2 }')
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_virtual_display
noise=$work/noise.wav
"$probe" noise "$noise" 4 48000

programmings() { grep -c $'\tVX_DSPFuncTx\t100\t' "$trace" || true; }
wait_for_programmings() {
  for _ in $(seq 300); do
    [ "$(programmings)" -ge "$1" ] && return 0
    sleep 0.1
  done
  fail "the DSP was programmed $(programmings) times, expected $1"
}
# Sends keys to the program and waits for the programmings they make.
move() {
  local expected=$(($(programmings) + $1))
  shift
  send_keys "$window" "$@"
  wait_for_programmings "$expected"
}

start_serving_board
mkdir -p "$work/app"
cd "$work/app"
RUDEVOVED_TRACE="$trace" "$program" 2>>"$errors" &
pid=$!
window=$(wait_for_window "Coravel Equalizer") || fail "the window did not appear"
wait_for_programmings 1

# Focus starts on "DLL Version"; 9 Tabs reach left band 1, 8 more left band
# 9, 10 more right band 3, 3 more each right bands 6, 9 and 12, 2 more right
# band 15. End mutes a band with one programming.
move 1 $(printf 'Tab %.0s' $(seq 9)) End

# --- Stopped while the program programs, then let go on: for 2 s, as long
# as the library waits for an answer, and for 3 s, longer: the move made
# meanwhile goes on in-process, and the library looks for the board again
# after a rest of a second. Either way the next move reaches the board, and
# with it the one made meanwhile. $1: seconds stopped, $2: seconds from the
# board's going on to the next move, $3 and $4: Tabs to the band moved
# meanwhile and from there to the band moved next.
stop_while_moving() {
  local stopped_at before=$(programmings)
  send_keys "$window" $(printf 'Tab %.0s' $(seq "$3"))
  kill -STOP "$board_pid"
  stopped_at=$(date +%s.%N)
  # The Tabs to the next band go with it, so that the next move is one key.
  send_keys "$window" End $(printf 'Tab %.0s' $(seq "$4"))
  sleep "$(awk -v stop="$1" -v since="$stopped_at" -v now="$(date +%s.%N)" \
    'BEGIN { s = stop - (now - since); print (s > 0 ? s : 0) }')"
  kill -CONT "$board_pid"
  wait_for_programmings $((before + 1))
  sleep "$2"
  move 1 End
}
stop_while_moving 2 0 8 10     # left band 9, then at once right band 3
stop_while_moving 3 1.2 3 3    # right band 6, then right band 9
expect_curve_at test_output "after the board's stops" left 1 mute left 9 mute right 3 mute right 6 mute right 9 mute

# --- Killed, a move made without it, started again. The first call that
# follows carries no gains (the program reads them back): the board plays
# every move all the same, given the program's whole state when it is found.
# Then a move with the board as before; the status line gives its time.
kill -KILL "$board_pid"
wait "$board_pid" 2>/dev/null || true
board_pid=
move 1 Tab Tab Tab End    # right band 12
moved_at=$(date +%s.%N)
start_serving_board
# The move found no board, and the library looks at most once a second while
# none answers: the next call must come after that second to find this one.
sleep "$(awk -v since="$moved_at" -v now="$(date +%s.%N)" 'BEGIN { s = 1.2 - (now - since); print (s > 0 ? s : 0) }')"
read_window_texts() {
  /usr/bin/python3 "$root/tests/e2e/atspi_reader.py" texts "$pid" "$work" || fail "the window's texts could not be read"
}
read_window_texts
expect_curve_at test_output "after the board's restart" left 1 mute left 9 mute right 3 mute right 6 mute \
  right 9 mute right 12 mute
before_last=$(date +%s)
move 12 Tab Tab $(printf 'Up %.0s' $(seq 12))   # right band 15 to +12 dB
expect_curve_at test_output "after a move made then" left 1 mute left 9 mute right 3 mute right 6 mute \
  right 9 mute right 12 mute right 15 12
read_window_texts
status=$(cat "$work/status.txt")
echo "status line: $status"
shown=$(date -d "$(sed -n 's/^DSP Programmed\.\.\.\([0-9][0-9]:[0-9][0-9]:[0-9][0-9]\)$/\1/p' <<<"$status")" +%s) ||
  fail "the status line reads \"$status\""
[ "$shown" -ge "$before_last" ] && [ "$shown" -le "$(date +%s)" ] ||
  fail "the status line gives $(date -d "@$shown" +%T), the last move was made after $(date -d "@$before_last" +%T)"

choose_exit "$window"
wait_for_exit "$pid" 30 || fail "the program did not end"
pid=
[ "$EXIT_STATUS" = 0 ] || fail "the program ended with status $EXIT_STATUS"
if grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$errors"; then
  fail "the sanitizers reported an error: $(grep -m1 -E 'ERROR|runtime error' "$errors")"
fi
wait_for_saved 'session 0' || fail "the program's VX_Close did not reach the board"
kill -TERM "$board_pid"
wait "$board_pid" || fail "the board ended with status $?"
board_pid=
echo "keeps-board test passed"
