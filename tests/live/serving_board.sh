# Sourced by the live tests that run the program against the board: starts
# the board under test ($board) with its log in $work/board.log, and returns
# once it serves at $socket and has become the default output. Sets
# board_pid; fail() is the test's own. wait_for_saved reads its state file.
start_serving_board() {
  "$board" 2>>"$work/board.log" &
  board_pid=$!
  for _ in $(seq 200); do [ -S "$socket" ] && break; sleep 0.1; done
  [ -S "$socket" ] || fail "the board did not open its socket"
  wait_for_default coravel_equalizer 20 || fail "the board did not become the default output"
}

# Waits up to 10 s for the board's state file to hold a line that matches
# the extended regular expression $1 whole: the board writes its state
# behind its answers, a moment after it answered.
wait_for_saved() {
  local file="$XDG_STATE_HOME/zirovivizur/dsp-state"
  for _ in $(seq 100); do
    grep -qxE -- "$1" "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
