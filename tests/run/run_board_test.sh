#!/usr/bin/env bash
# ./run's board (scripts/run-board.sh), with a fake session: a runtime
# folder that has a PipeWire socket or not, a pw-cli that reaches a server
# or not, and a stand-in for the board whose status answers while it runs.
# The board starts only with a sound server and no board answering, says so,
# and is stopped on every way the run ends: the program's exit with its
# status, SIGINT, SIGTERM and SIGHUP sent to the run, which close the
# program first, and SIGKILL. No real sound server, board or window.
set -euo pipefail
run_board_script=$1  # scripts/run-board.sh

work=$(mktemp -d)
harness_pid=
cleanup() {
  [ -z "$harness_pid" ] || kill -KILL "$harness_pid" 2>/dev/null || true
  # The stand-ins, should a failed case have left one.
  local pid
  # shellcheck disable=SC2013 # one pid a file
  for pid in $(cat "$work"/*.pid "$work"/state/*.pid 2>/dev/null); do
    kill -KILL "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

mkdir -p "$work/bin" "$work/runtime" "$work/state"
export FAKE_STATE=$work/state
# pw-cli reaches a server when the state says one runs.
cat >"$work/bin/pw-cli" <<'FAKE'
#!/bin/bash
[ -e "$FAKE_STATE/pw-cli-answers" ]
FAKE
# The board: `status` answers while one runs; started, it runs until SIGTERM.
cat >"$work/board" <<'FAKE'
#!/bin/bash
if [ "${1:-}" = status ]; then [ -e "$FAKE_STATE/board-runs" ]; exit; fi
echo $$ >"$FAKE_STATE/board.pid"
trap 'rm -f "$FAKE_STATE/board-runs"; echo "board stopped" >>"$FAKE_STATE/events"; exit 0' TERM
touch "$FAKE_STATE/board-runs"
while :; do sleep 0.05; done
FAKE
# The program: ends with the status asked for, or runs until SIGTERM, and
# then takes a while to close, as a window does that says goodbye to its DSP.
cat >"$work/program" <<'FAKE'
#!/bin/bash
echo $$ >"$FAKE_STATE/program.pid"
trap 'sleep 0.5; echo "program closed" >>"$FAKE_STATE/events"; exit 0' TERM
[ "$1" = wait ] || exit "$1"
while :; do sleep 0.05; done
FAKE
chmod +x "$work/bin/pw-cli" "$work/board" "$work/program"
export PATH="$work/bin:$PATH"
export XDG_RUNTIME_DIR=$work/runtime
unset RUDEVOVED_SOCKET

# A listening socket where PipeWire's would be, held by a python of the test.
socket_holder=
pipewire_socket() {
  python3 -c 'import socket, sys, time
s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.listen(1); time.sleep(300)' \
    "$XDG_RUNTIME_DIR/pipewire-0" 2>/dev/null &
  socket_holder=$!
  echo "$socket_holder" >"$work/socket.pid"
  for _ in $(seq 50); do [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && return; sleep 0.1; done
  fail "the test's PipeWire socket did not appear"
}
no_pipewire_socket() {
  if [ -n "$socket_holder" ]; then
    kill "$socket_holder"
    wait "$socket_holder" 2>/dev/null || true
  fi
  socket_holder=
  rm -f "$XDG_RUNTIME_DIR/pipewire-0"
}

# As ./run does it, in a shell of its own: the board when wanted, then the
# program with the words given. SIGINT is let through to it (a background
# shell would ignore it, and could not trap it).
like_run=(python3 -c 'import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_DFL)
os.execvp(sys.argv[1], sys.argv[1:])'
  bash -c 'set -euo pipefail; source "$1"; shift
           start_board_for_run "$1" "$2"; shift 2
           run_program "$@"' run "$run_board_script" "$work/board" "$work/board.log" "$work/program")

reset_state() {
  rm -f "$FAKE_STATE"/*
}

# Which sessions get a board.
decide() {  # $1 what, $2 socket yes|no, $3 pw-cli yes|no, $4 board already yes|no, $5 expected
  reset_state
  if [ "$2" = yes ]; then pipewire_socket; else no_pipewire_socket; fi
  [ "$3" = yes ] && touch "$FAKE_STATE/pw-cli-answers"
  [ "$4" = yes ] && touch "$FAKE_STATE/board-runs"
  local said status=0
  said=$("${like_run[@]}" 0) || status=$?
  [ "$status" = 0 ] || fail "$1: the run ended with status $status"
  if [ "$5" = started ]; then
    [ -e "$FAKE_STATE/board.pid" ] || fail "$1: no board was started"
    [[ $said == "PipeWire runs and no board did: started $work/board for this run (log: $work/board.log)." ]] ||
      fail "$1: said '$said'"
    [ "$(cat "$FAKE_STATE/events" 2>/dev/null)" = "board stopped" ] || fail "$1: the board was not stopped"
  else
    [ ! -e "$FAKE_STATE/board.pid" ] || fail "$1: a board was started"
    [ -z "$said" ] || fail "$1: said '$said'"
  fi
}
decide "no sound server" no no no none
decide "PipeWire's socket" yes no no started
decide "pw-cli reaches PipeWire" no yes no started
decide "a board runs already" yes yes yes none
no_pipewire_socket
XDG_RUNTIME_DIR='' decide "no runtime folder" no no no none

# Every way the run ends stops the board; the program's status is the run's.
pipewire_socket
for end in 0 3 INT TERM HUP; do
  reset_state
  status=0
  if [[ $end == [0-9] ]]; then
    "${like_run[@]}" "$end" >/dev/null || status=$?
    [ "$status" = "$end" ] || fail "the run ended with status $status, not the program's $end"
    [ "$(cat "$FAKE_STATE/events" 2>/dev/null)" = "board stopped" ] ||
      fail "ending $end: the board was not stopped"
  else
    "${like_run[@]}" wait >/dev/null &
    harness_pid=$!
    for _ in $(seq 100); do [ -e "$FAKE_STATE/program.pid" ] && break; sleep 0.05; done
    [ -e "$FAKE_STATE/program.pid" ] || fail "SIG$end: the program did not start"
    kill "-$end" "$harness_pid"
    for _ in $(seq 100); do kill -0 "$harness_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$harness_pid" 2>/dev/null && fail "SIG$end: the run did not end within 10 s"
    wait "$harness_pid" || status=$?
    harness_pid=
    # The board outlives the program, whose last calls still reach it.
    [ "$(cat "$FAKE_STATE/events" 2>/dev/null)" = "$(printf 'program closed\nboard stopped')" ] ||
      fail "SIG$end: not the program closed, then the board stopped: $(cat "$FAKE_STATE/events")"
  fi
  ! kill -0 "$(cat "$FAKE_STATE/board.pid")" 2>/dev/null || fail "ending $end: the board runs on"
done

# Killed outright, the run runs no trap; the board goes with it all the same.
reset_state
"${like_run[@]}" wait >/dev/null &
harness_pid=$!
for _ in $(seq 100); do [ -e "$FAKE_STATE/program.pid" ] && break; sleep 0.05; done
kill -KILL "$harness_pid"
wait "$harness_pid" 2>/dev/null || true
harness_pid=
for _ in $(seq 50); do [ -e "$FAKE_STATE/events" ] && break; sleep 0.1; done
[ "$(cat "$FAKE_STATE/events" 2>/dev/null)" = "board stopped" ] ||
  fail "SIGKILL: the board was not stopped"
kill -TERM "$(cat "$FAKE_STATE/program.pid")"  # orphaned, as such a program is
no_pipewire_socket
echo "run board test passed"
