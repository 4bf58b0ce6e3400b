# Sourced by the live tests that run the program against the board: starts
# the board under test ($board) with its log in $work/board.log, and returns
# once it serves at $socket and has become the default output. Sets
# board_pid; fail() is the test's own.
start_serving_board() {
  "$board" 2>>"$work/board.log" &
  board_pid=$!
  for _ in $(seq 200); do [ -S "$socket" ] && break; sleep 0.1; done
  [ -S "$socket" ] || fail "the board did not open its socket"
  wait_for_default coravel_equalizer 20 || fail "the board did not become the default output"
}
