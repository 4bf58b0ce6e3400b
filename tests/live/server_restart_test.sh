#!/usr/bin/env bash
# PipeWire and WirePlumber stopped and started again while a player plays
# to the default output through the board (the player starts its stream
# again when it breaks, as desktop players do): the board connects again,
# plays to the output it played to, and the player's sound passes through
# it again with its curve: the levels the board measures in and out differ
# by the curve's +6 dB, and the output's recording shows it. The time from
# the new PipeWire to sound in the path again is measured and printed.
set -euo pipefail
root=$1
board=$2
probe=$3
source "$root/tests/live/board_test.sh"
source "$root/tests/live/path_wait.sh"

# Stops this session's PipeWire and WirePlumber (the bus stays, as the
# user's does) and starts them again, as `systemctl --user restart
# pipewire wireplumber` does.
restart_sound_server() {
  local pid
  for pid in "${SOUND_PIDS[2]}" "${SOUND_PIDS[1]}"; do
    kill "$pid"
    wait "$pid" 2>/dev/null || true
  done
  restarted=$(date +%s.%N)
  setpriv --pdeathsig KILL pipewire >>"$work/session/pipewire.log" 2>&1 &
  SOUND_PIDS[1]=$!
  wait_for_node_quietly test_output 20 || fail "PipeWire did not start again"
  setpriv --pdeathsig KILL wireplumber >>"$work/session/wireplumber.log" 2>&1 &
  SOUND_PIDS[2]=$!
}

start_sound_session "$work/session" || fail "the sound session did not start"
noise="$work/noise.wav"
"$probe" noise "$noise" 3 48000
plus_six=()
for channel in right left; do
  for band in $(seq 16); do plus_six+=("$channel" "$band" 6); done
done

start_board
"$probe" program "${plus_six[@]}" || fail "the board could not be programmed"
play_on "$noise" default
wait_for_path "$(playing_to test_output)" 20 || fail "not playing: $("$board" status | head -1)"

restart_sound_server
# Meant to take at most 3 s.
wait_for_path "$(playing_to test_output)" 30 ||
  fail "after the restart: $("$board" status | head -1)"
echo "back in the path, playing, $(seconds_since "$restarted") s after PipeWire started again"
wait_for_default coravel_equalizer 20 || fail "the board did not take the default again"
wait_for_path "$(playing_to test_output) and (.out.rms_dbfs - .in.rms_dbfs - 6 | fabs) < 1" 20 ||
  fail "the player's sound does not pass the curve: $("$board" status --json | jq -c .path)"
echo "the player's sound: $("$board" status --json | jq -c '.path | {in: .in, out: .out}')"
stop_playing
expect_curve_at test_output "after the restart" "${plus_six[@]}"
grep -q 'playing through PipeWire as "Coravel Equalizer"' "$work/board.log" ||
  fail "the board never said it plays through PipeWire"
stop_board
echo "server restart test passed"
