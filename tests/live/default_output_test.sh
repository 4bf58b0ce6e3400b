#!/usr/bin/env bash
# The board and the default output, in a private sound session: it takes the
# default and plays on to the output that had it; when the user chooses
# another output it moves its sound there and takes the default back; on
# SIGINT its sink goes and the user's choice comes back. With --keep-default
# it leaves the default alone.
set -euo pipefail
root=$1
board=$2
source "$root/tests/live/board_test.sh"

wait_for_board_output() {
  for _ in $(seq 100); do [ "$(board_output)" = "$1" ] && return 0; sleep 0.1; done
  fail "the board plays to '$(board_output)', not $1"
}
# The board stopped by signal $1, its sink gone with it.
stop_board_and_sink() {
  stop_board "$1"
  has_node coravel_equalizer && fail "the sink is still there after SIG$1"
  return 0
}

start_sound_session "$work/session" || fail "the sound session did not start"
start_board
wait_for_board_output test_output

pw-cli create-node adapter '{ factory.name=support.null-audio-sink node.name=other_output
  media.class=Audio/Sink object.linger=true audio.position=[FL FR] }' >/dev/null
wait_for_node_quietly other_output 20 || fail "no second output"
other=$(pw-dump | jq -r '.[] | select(.info.props["node.name"] == "other_output") | .id')
wpctl set-default "$other"
wait_for_board_output other_output
wait_for_default coravel_equalizer 20 || fail "the board did not take the default back"

stop_board_and_sink INT
wait_for_default other_output 20 || fail "the user's choice did not come back, the default is $(default_output)"

"$board" --keep-default 2>>"$work/board.log" &
board_pid=$!
wait_for_node_quietly coravel_equalizer 20 || fail "the board with --keep-default offers no sink"
wait_for_board_output other_output
[ "$(default_output)" = other_output ] || fail "--keep-default: the default is $(default_output)"
stop_board_and_sink TERM
[ "$(default_output)" = other_output ] || fail "--keep-default: the default is $(default_output) after the stop"
echo "default output test passed"
