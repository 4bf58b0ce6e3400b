#!/usr/bin/env bash
# The delay the board adds is declared to the graph from the start, on a
# graph where nobody else reports latency: the sink's input ports carry it
# as their playback latency (the filter's delay plus the limiter's 1 ms
# look-ahead, at 48 kHz), and a player playing into the board reads it in
# its pw_time.delay, within one quantum. Each phase mode and the limiter's
# absence change it. An output that is late itself (a Bluetooth headset, a
# network speaker) adds its own latency to ours, and a change of it reaches
# the player too.
set -euo pipefail
root=$1
board=$2
probe=$3
late_output=$4
source "$root/tests/live/board_test.sh"

# The playback latency on each input port of the board's sink, in frames.
declared() {
  pw-dump | jq -r '
    (.[] | select(.type == "PipeWire:Interface:Node" and .info.props["node.name"] == "coravel_equalizer") | .id) as $sink
    | .[] | select(.type == "PipeWire:Interface:Port" and .info.direction == "input"
                   and .info.props["node.id"] == $sink)
    | [.info.params.Latency[]? | select(.direction == "Input") | .minRate] | first // "none"'
}

# Fails unless, within 5 s, every port of the sink declares $1 frames and a
# player reads that within a quantum. $2 says which case this is.
expect_delay() {
  local expected=$1 case=$2 ports= delay quantum
  for _ in $(seq 50); do
    ports=$(declared | sort -u | tr '\n' ' ')
    [ "$ports" = "$expected " ] && break
    sleep 0.1
  done
  [ "$ports" = "$expected " ] || fail "$case: the sink's ports declare '$ports', not $expected"
  read -r _ delay _ quantum < <("$probe" coravel_equalizer 2) || fail "$case: the player did not play"
  [ "$delay" -ge "$expected" ] && [ "$delay" -le $((expected + quantum)) ] ||
    fail "$case: the player reads a delay of $delay frames, not $expected (quantum $quantum)"
  echo "$case: ports declare $ports, the player reads $delay (quantum $quantum)"
}

start_sound_session "$work/session" || fail "the sound session did not start"
pw-metadata -n settings 0 clock.force-rate 48000 >/dev/null

# Board options, then the delay in frames at 48 kHz: linear phase's 880
# frames and the limiter's 48.
while read -r expected options; do
  start_board $options
  expect_delay "$expected" "'$options'"
  stop_board
  wait_for_default test_output 10 || fail "the board did not give the default back"
done <<'CASES'
928
48 --phase minimum
880 --no-limiter
CASES

# A default output that declares 4800 frames (100 ms) of its own, then 960;
# each new figure is a line to it.
mkfifo "$work/late_output"
"$late_output" late_output 4800 <"$work/late_output" &
exec 3>"$work/late_output"
wait_for_node_quietly late_output 10 || fail "the late output did not appear"
wpctl set-default "$(pw-dump | jq '.[] | select(.type == "PipeWire:Interface:Node"
                                               and .info.props["node.name"] == "late_output") | .id')"
wait_for_default late_output 10 || fail "the late output did not become the default"
start_board
expect_delay 5728 "an output 4800 frames late"
echo 960 >&3
expect_delay 1888 "the output's latency down to 960 frames"
stop_board
echo "declared delay test passed"
