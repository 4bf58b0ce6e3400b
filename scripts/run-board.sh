# The board for ./run, sourced by it: in a session whose sound server is
# PipeWire and where no board answers yet, ./run starts the board of the
# build for as long as the program runs, so that what the desktop plays
# goes through the equalizer the window sets. Without a sound server, or
# with a board already running (the user's service, say), it starts none.

# True when this user's PipeWire is there: its socket, or pw-cli reaching it.
sound_server_found() {
  [ -S "${XDG_RUNTIME_DIR:-/nonexistent}/pipewire-0" ] && return 0
  command -v pw-cli >/dev/null 2>&1 && timeout 3 pw-cli info 0 >/dev/null 2>&1
}

# True when a board answers on the socket the program's library looks at
# ($RUDEVOVED_SOCKET, else $XDG_RUNTIME_DIR/zirovivizur/dsp.socket): asked
# through board program $1's own status command.
board_answers() {
  "$1" status >/dev/null 2>&1
}

# Starts board program $1, its log appended to $2, when a sound server runs
# and no board answers, and stops it again when the shell exits (an EXIT
# trap; a shell that sets its own must call stop_board_for_run in it). Says
# so in one line. A board that does not answer within 10 s is stopped and
# named; the program then runs in-process, as without a sound server.
RUN_BOARD_PID=
start_board_for_run() {
  local board=$1 log=$2
  sound_server_found || return 0
  board_answers "$board" && return 0
  # Even a ./run killed outright, which runs no trap, takes the board along.
  setpriv --pdeathsig TERM "$board" >>"$log" 2>&1 &
  RUN_BOARD_PID=$!
  trap stop_board_for_run EXIT
  for _ in $(seq 100); do
    if board_answers "$board"; then
      echo "PipeWire runs and no board did: started $board for this run (log: $log)."
      return 0
    fi
    kill -0 "$RUN_BOARD_PID" 2>/dev/null || break
    sleep 0.1
  done
  echo "The board did not start (see $log); the program runs without sound." >&2
  stop_board_for_run
}

# Stops the board start_board_for_run started, if any: SIGTERM, on which it
# gives the default output back, then SIGKILL when it is not gone in 5 s.
stop_board_for_run() {
  [ -n "$RUN_BOARD_PID" ] || return 0
  kill -TERM "$RUN_BOARD_PID" 2>/dev/null || true
  for _ in $(seq 50); do
    kill -0 "$RUN_BOARD_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$RUN_BOARD_PID" 2>/dev/null || true
  wait "$RUN_BOARD_PID" 2>/dev/null || true
  RUN_BOARD_PID=
}

# Runs the program ($@) and ends the shell with its status. Without a board
# of ours it takes the shell's place, as ./run always did; with one the
# shell waits, so that its EXIT trap stops the board, and hands SIGINT,
# SIGTERM and SIGHUP on to the program as SIGTERM, which closes it as
# "Exit" does.
run_program() {
  [ -n "$RUN_BOARD_PID" ] || exec "$@"
  "$@" &
  local pid=$! status=0
  # shellcheck disable=SC2064 # the program's pid, now
  trap "kill -TERM $pid 2>/dev/null || true" INT TERM HUP
  wait "$pid" || status=$?
  # A signal ends the wait, not the program: wait for that too.
  while kill -0 "$pid" 2>/dev/null; do
    status=0
    wait "$pid" || status=$?
  done
  exit "$status"
}
