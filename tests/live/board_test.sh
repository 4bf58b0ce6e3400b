# What every live test of the board shares, sourced after `set -euo pipefail`:
# a private sound session (sound_session.sh), a scratch folder $work, and on
# every exit path the test's own processes (the board, players, clients)
# killed and the session stopped. fail() ends the test with the tail of the
# board's log, which the tests write to $work/board.log.

source "$(dirname "${BASH_SOURCE[0]}")/sound_session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/expect_curve.sh"
unset RUDEVOVED_SOCKET

work=$(mktemp -d)
board_pid=

stop_board_test() {
  local pid
  for pid in $(pgrep -P $$); do
    [[ " ${SOUND_PIDS[*]} " == *" $pid "* ]] || kill -KILL "$pid" 2>/dev/null || true
  done
  stop_sound_session
  rm -rf "$work"
}
trap stop_board_test EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -s "$work/board.log" ] && tail -n 20 "$work/board.log" >&2
  exit 1
}

# Starts the board under test ($board) with the options given, its log in
# $work/board.log, and returns once it has taken the default output. Sets
# board_pid.
start_board() {
  "$board" "$@" 2>>"$work/board.log" &
  board_pid=$!
  wait_for_default coravel_equalizer 20 || fail "the board did not take the default output"
}

# Returns once the board's sound carries every change asked for so far: a
# command returns as soon as the board has asked its engine for the change,
# and the new filter is designed on the engine's own thread (under the
# sanitizer on a busy machine, a good part of a second).
wait_until_settled() {
  local _
  for _ in $(seq 600); do
    [ "$("$board" status --json | jq -r .settling)" = false ] && return 0
    sleep 0.1
  done
  fail "the board was still designing a change after 60 s"
}

# Stops the board with SIGTERM (or the signal named, without SIG) and fails
# unless it ends with status 0.
stop_board() {
  local signal=${1:-TERM}
  kill "-$signal" "$board_pid"
  wait "$board_pid" || fail "the board ended with status $? on SIG$signal"
  board_pid=
}

# The sink the board's own sound goes to.
board_output() {
  pw-link -l | awk '/^coravel_equalizer.output:output_FL$/ { getline; sub(/.*\|-> /, ""); sub(/:.*/, ""); print }'
}


# start_board with the options given, then waits until the board has made
# its engine for the graph's rate (48000 Hz in these tests): once its sink
# is in the graph.
start_board_with_engine() {
  start_board "$@"
  for _ in $(seq 200); do
    [ "$("$board" status --json | jq -r .rate)" = 48000 ] && return 0
    sleep 0.1
  done
  fail "the board reports no engine at 48000 Hz"
}

# The board stopped, and the default output given back.
stop_board_giving_default_back() {
  stop_board
  wait_for_default test_output 10 || fail "the board did not give the default back"
}

# One value of the board's `status --json`: the jq path $1.
json() { "$board" status --json | jq -r "$1"; }

# Plays $1 into the board while the output device's recording goes to $2;
# the recording ends once what the player wrote last has passed the board.
record_playing() {
  start_recording test_output "$2" || fail "the recorder of the output was never linked to it"
  pw-play --target coravel_equalizer "$1"
  sleep 0.3
  stop_recording
}
