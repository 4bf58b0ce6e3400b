#!/usr/bin/env bash
# Where the board plays, with several outputs coming and going: it plays to
# the output that was the default when it started, even when a later one
# ranks higher; outputs added while it runs change nothing; when its output
# goes away it plays to the output that would then be the default; when the
# user picks another default it plays there and is the default again. Each
# change of output is logged with the output's description.
set -euo pipefail
root=$1
board=$2
source "$root/tests/live/board_test.sh"

# The output must be $1 and stay so: WirePlumber links in steps, and a
# wrong link may come a moment after a right one.
expect_board_output() {
  local seen=0
  for _ in $(seq 100); do
    if [ "$(board_output)" = "$1" ]; then
      seen=$((seen + 1))
      [ "$seen" -ge 10 ] && return 0
    else
      seen=0
    fi
    sleep 0.1
  done
  fail "$2: the board plays to '$(board_output)', not $1"
}
# A null sink: name, description, priority.
add_output() {
  pw-cli create-node adapter "{ factory.name=support.null-audio-sink node.name=$1
    node.description=\"$2\" media.class=Audio/Sink object.linger=true audio.position=[FL FR]
    priority.session=$3 }" >/dev/null
  wait_for_node_quietly "$1" 20 || fail "no output $1"
}
node_id() { pw-dump | jq -r --arg name "$1" '.[] | select(.info.props["node.name"] == $name) | .id'; }
expect_logged() {
  for _ in $(seq 50); do grep -qF "$1" "$work/board.log" && return 0; sleep 0.1; done
  fail "the board did not log '$1'"
}

start_sound_session "$work/session" || fail "the sound session did not start"
# The user chose A (test_output); B, ranked above it, comes later.
wpctl set-default "$(node_id test_output)"
add_output output_b "Output B" 2000
sleep 0.5
[ "$(default_output)" = test_output ] || fail "the session's default is $(default_output), not test_output"

start_board
expect_board_output test_output "at start"
expect_logged 'playing to Test output'

add_output output_c "Output C" 3000
expect_board_output test_output "after a new output appeared"

pw-cli destroy "$(node_id test_output)" >/dev/null
expect_board_output output_c "after its output went away"
expect_logged 'playing to Output C'
[ "$(default_output)" = coravel_equalizer ] || fail "the default is $(default_output) after the output went away"

wpctl set-default "$(node_id output_b)"
expect_board_output output_b "after the user chose B"
wait_for_default coravel_equalizer 20 || fail "the board did not take the default back"
expect_logged 'playing to Output B'

stop_board
wait_for_default output_b 20 || fail "the user's choice did not come back, the default is $(default_output)"
echo "output choice test passed"
