# Waiting for the board's path state, for the live tests that take a
# session's output away, rename it or restart the sound server under the
# board; sourced after board_test.sh.

# Seconds since $1 (a `date +%s.%N`), two decimals.
seconds_since() { awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }'; }

# Polls `status --json` until its path satisfies the jq condition $1 or $2
# seconds have passed: true when it did. The deadline is far beyond what
# the board is meant to take, so that only a board that never gets there
# fails; how long it took is measured by the caller.
wait_for_path() {
  local condition=$1 deadline
  deadline=$(($(date +%s) + $2))
  while [ "$(date +%s)" -lt "$deadline" ]; do
    "$board" status --json 2>/dev/null | jq -e ".path | $condition" >/dev/null && return 0
    sleep 0.05
  done
  return 1
}

# The condition that the board plays, blocks reaching it, to the output of
# node name $1 with a stream into it.
playing_to() { echo "(.output.name == \"$1\" and .cycles and .streams >= 1)"; }

node_id() { pw-dump | jq -r --arg name "$1" '.[] | select(.info.props["node.name"] == $name) | .id'; }

# A null sink of node name $1, description $2, priority.session $3, as a
# device's output appears in the graph.
make_output() {
  pw-cli create-node adapter "{ factory.name=support.null-audio-sink node.name=$1
    node.description=\"$2\" media.class=Audio/Sink object.linger=true
    audio.position=[FL FR] priority.session=$3 }" >/dev/null
  wait_for_node_quietly "$1" 20 || fail "no output $1"
}

# The output of node name $1 leaves the graph, as a device does.
remove_output() {
  pw-cli destroy "$(node_id "$1")" >/dev/null
  for _ in $(seq 100); do has_node "$1" || return 0; sleep 0.1; done
  fail "$1 did not go"
}

# Noise played into the board over and over, as a player that starts again
# whenever its stream ends; its pid in $player. $2: the target, by default
# the board's sink; "default" for the default output, as most players do.
play_on() {
  local sound=$1 target=${2:-coravel_equalizer}
  (while :; do pw-play --target "$target" "$sound" 2>/dev/null || sleep 0.1; done) &
  player=$!
}
stop_playing() {
  local playing
  playing=$(pgrep -P "$player" || true)
  kill "$player" 2>/dev/null || true
  wait "$player" 2>/dev/null || true
  [ -z "$playing" ] || kill $playing 2>/dev/null || true
}
