#!/usr/bin/env bash
# The delay the board adds is declared to the graph from the start, on a
# graph where nobody else reports latency: the sink's input ports carry it
# as their playback latency (the filter's delay plus the limiter's 1 ms
# look-ahead, at 48 kHz), and a player playing into the board reads it in
# its pw_time.delay, within one quantum. Each phase mode and the limiter's
# absence change it.
set -euo pipefail
root=$1
board=$2
probe=$3
source "$root/tests/board/board_test.sh"

# The playback latency on each input port of the board's sink, in frames.
declared() {
  pw-dump | jq -r '
    (.[] | select(.type == "PipeWire:Interface:Node" and .info.props["node.name"] == "coravel_equalizer") | .id) as $sink
    | .[] | select(.type == "PipeWire:Interface:Port" and .info.direction == "input"
                   and .info.props["node.id"] == $sink)
    | [.info.params.Latency[]? | select(.direction == "Input") | .minRate] | first // "none"'
}

start_sound_session "$work/session" || fail "the sound session did not start"
pw-metadata -n settings 0 clock.force-rate 48000 >/dev/null

# Board options, then the delay in frames at 48 kHz: linear phase's 1022
# frames and the limiter's 48.
while read -r expected options; do
  start_board $options
  ports=
  for _ in $(seq 50); do
    ports=$(declared | sort -u | tr '\n' ' ')
    [ "$ports" = "$expected " ] && break
    sleep 0.1
  done
  [ "$ports" = "$expected " ] || fail "'$options': the sink's ports declare '$ports', not $expected"
  read -r _ delay _ quantum < <("$probe" coravel_equalizer 2) || fail "'$options': the player did not play"
  [ "$delay" -ge "$expected" ] && [ "$delay" -le $((expected + quantum)) ] ||
    fail "'$options': the player reads a delay of $delay frames, not $expected (quantum $quantum)"
  echo "'$options': ports declare $ports, the player reads $delay (quantum $quantum)"
  stop_board
  wait_for_default test_output 10 || fail "the board did not give the default back"
done <<'CASES'
1070
48 --phase minimum
1022 --no-limiter
CASES
echo "declared delay test passed"
