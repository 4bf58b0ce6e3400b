#!/usr/bin/env bash
# What the board costs beside PipeWire's own convolver, on one private sound
# session (bus, PipeWire, WirePlumber, a null sink) at 48 kHz:
#
#   board        zirovivizur-dsp, linear phase, programmed with the preset;
#   convolver    a `pipewire -c` process of its own running
#                libpipewire-module-filter-chain with two `builtin`
#                `convolver` nodes on the very taps the board plays (the
#                preset curve's filter as the board designs it, 1761 taps a
#                channel, written by `board_tool taps`);
#   passthrough  the same filter-chain with `copy` nodes: the floor of a
#                filter node in its own process.
#
# For each quantum (64, 256, 1024, forced with clock.force-quantum) each kind
# gets ROUNDS windows, interleaved (the order turns from round to round): the
# process is started, noise at -30 dBFS is played into it with pw-play, and
# after a settling time its processor time (every thread, from
# /proc/PID/task/*/schedstat) is taken over SECONDS while pw-profiler logs the
# graph's cycles. A cycle is late for a process when one of its nodes has not
# finished when the driver starts the next cycle (the profiler's status other
# than "finished"). Prints each window, then per quantum the medians, the
# board's ratio to the convolver and the late cycles per minute.
#
# Usage: bench/board/board_cost.sh [SECONDS] [ROUNDS] [QUANTA...]
#   (defaults: 20 s windows, 3 rounds, quanta 64 256 1024)
# Builds the bench preset (the release build) first. Figures go to
# docs/performance.md.
set -euo pipefail
seconds=${1:-20}
rounds=${2:-3}
quanta=(64 256 1024)
[ $# -gt 2 ] && quanta=("${@:3}")
# Seconds from the start of the sound to the window: the board takes the
# partition for the quantum in the first second.
settle=${BOARD_COST_SETTLE:-6}
source "$(dirname "$0")/board_session.sh"
source "$(dirname "$0")/board_cost_kinds.sh"
pw-metadata -n settings 0 clock.force-rate 48000 >/dev/null
"$bin/sound_probe" noise "$work/noise.wav" $((seconds + settle + 10)) 48000
"$bin/board_tool" taps "$work/taps.wav" 48000 linear >/dev/null

# One window of kind $1 at quantum $2; sets `result` to "kind quantum
# percent late". (Not in a subshell: the processes it starts must be known
# to the cleanup.)
window() {
  local kind=$1 quantum=$2 player profiler start used folder
  start_kind "$kind"
  pw-play --target "$target" "$work/noise.wav" &
  player=$!
  pids+=("$player")
  sleep "$settle"
  folder=$(mktemp -d "$work/profile.XXXX")
  (cd "$folder" && exec pw-profiler -o profiler.log >/dev/null 2>&1) &
  profiler=$!
  pids+=("$profiler")
  start=$(cpu_ns "$process")
  sleep "$seconds"
  used=$(($(cpu_ns "$process") - start))
  kill -INT "$profiler" 2>/dev/null || true
  wait "$profiler" 2>/dev/null || true
  stop "$player"
  stop "$process"
  wait_for_node_gone "$target"
  result=$(awk -v k="$kind" -v q="$quantum" -v u="$used" -v t="$seconds" \
    -v l="$(late_cycles "$folder" "$target")" 'BEGIN { printf "%s %d %.3f %d", k, q, 100 * u / 1e9 / t, l }')
}

echo "board against filter-chain's convolver: 48 kHz, $seconds s windows, $rounds rounds," \
  "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
kinds=(board convolver passthrough)
for quantum in "${quanta[@]}"; do
  pw-metadata -n settings 0 clock.force-quantum "$quantum" >/dev/null
  for ((round = 0; round < rounds; round++)); do
    for ((k = 0; k < ${#kinds[@]}; k++)); do
      window "${kinds[(k + round) % ${#kinds[@]}]}" "$quantum"
      echo "$result" >>"$work/windows.txt"
      echo "window: $result (load $(cut -d' ' -f1 /proc/loadavg))"
    done
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
summarize "$work/windows.txt" "$seconds"
