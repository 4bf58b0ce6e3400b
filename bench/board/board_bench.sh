#!/usr/bin/env bash
# The board service's costs, measured in one private sound session (bus,
# PipeWire, WirePlumber, a null sink) at 48 kHz and a quantum of 256:
#
# 1. processor time, side by side for the same time on the same graph: the
#    board equalizing noise with the preset curve, and PipeWire's own
#    filter-chain convolver running the very same taps (exported to a WAV
#    file) on a second copy of the noise; for each phase mode;
# 2. the latency each mode declares to the graph, as the graph reports it;
# 3. the time from a programming (function 100) to the new level at the
#    output device, as a recorder of the device sees it: median, 95th
#    percentile and maximum.
#
# Usage: bench/board/board_bench.sh [SECONDS] [PROGRAMMINGS]
#   (defaults: 30 s of cost and 50 programmings per phase mode)
# Builds the bench preset first. Figures go to docs/performance.md.
set -euo pipefail
seconds=${1:-30}
reactions=${2:-50}
source "$(dirname "$0")/board_session.sh"
source "$(dirname "$0")/board_cost_kinds.sh"
pw-metadata -n settings 0 clock.force-rate 48000 >/dev/null
"$bin/sound_probe" noise "$work/noise.wav" $((2 * seconds + 60)) 48000

ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# The playback latency the graph shows on the board's sink's input ports
# (frames: the delay it declares, added to what lies downstream), and the
# filter delay the board reports for itself.
graph_latency() {
  pw-dump | jq -r '
    (.[] | select(.type == "PipeWire:Interface:Node" and .info.props["node.name"] == "coravel_equalizer") | .id) as $sink
    | [.[] | select(.type == "PipeWire:Interface:Port" and .info.direction == "input"
                    and .info.props["node.id"] == $sink)
       | .info.params.Latency[]? | select(.direction == "Input") | .minRate] | max // 0'
}
board_delay() { grep -o 'delay [0-9]* frames ([0-9.]* ms)' "$work/board.log" | tail -n 1; }

side_by_side() {
  local mode=$1 board_start convolver_start board_used convolver_used players=()
  "$bin/board_tool" taps "$work/taps-$mode.wav" 48000 "$mode" >/dev/null
  start_board "$mode"
  board_pid=$process
  # PipeWire's filter-chain convolver on the same taps, a process of its own.
  start_filter_chain convolver "filename = \"$work/taps-$mode.wav\" channel = CHANNEL" convolver
  convolver_pid=$process
  pw-play --target coravel_equalizer "$work/noise.wav" &
  players+=($!)
  pw-play --target reference_convolver "$work/noise.wav" &
  players+=($!)
  pids+=("${players[@]}")
  sleep 3
  board_start=$(cpu_ticks "$board_pid")
  convolver_start=$(cpu_ticks "$convolver_pid")
  sleep "$seconds"
  board_used=$(($(cpu_ticks "$board_pid") - board_start))
  convolver_used=$(($(cpu_ticks "$convolver_pid") - convolver_start))
  echo "phase $mode: the board reports a $(board_delay); the graph shows $(graph_latency) frames on its sink's input ports"
  awk -v b="$board_used" -v c="$convolver_used" -v t="$seconds" -v hz="$ticks_per_second" -v mode="$mode" 'BEGIN {
    printf "phase %s, %d s: board %.2f%% of a core, filter-chain convolver %.2f%%, ratio %.2f\n",
      mode, t, 100 * b / hz / t, 100 * c / hz / t, (c > 0 ? b / c : 0) }'
  # The reaction is read from the output device alone: the convolver, which
  # plays there too, goes first.
  kill "${players[1]}" "$convolver_pid" 2>/dev/null || true
  wait_for_node_gone reference_convolver
  echo "phase $mode, reaction, programming to the new level at the output ($reactions programmings):"
  mkfifo "$work/levels-$mode"
  pw-record --format f32 --latency 256 -P '{ stream.capture.sink=true }' --target test_output - \
    >"$work/levels-$mode" 2>/dev/null &
  local recorder=$!
  pids+=("$recorder")
  "$bin/board_tool" reaction "$reactions" <"$work/levels-$mode" | tail -n 1
  kill "$recorder" "${players[0]}" 2>/dev/null || true
  kill -TERM "$board_pid"
  wait "$board_pid" || true
}

echo "board service benchmark: 48 kHz, quantum 256, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
side_by_side linear
side_by_side minimum
