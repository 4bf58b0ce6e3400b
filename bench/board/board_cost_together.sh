#!/usr/bin/env bash
# What the board costs beside PipeWire's own convolver, measured at the same
# time on the same processor: the three kinds of board_cost.sh (the board,
# filter-chain's convolver on the board's taps, a passthrough filter-chain)
# run together in one private sound session, each fed its own -30 dBFS
# noise by pw-play, and every window takes the processor time of all three
# over the same seconds, with pw-profiler's late cycles.
#
# Why beside board_cost.sh's interleaved windows: on this kind of machine a
# window's cost moves by up to a factor of two with what the machine's
# neighbours do, and with which processor each audio thread lands on and who
# it wakes there. Windows taken at the same time see the same neighbours, and
# the whole session (bus, PipeWire, WirePlumber, the three processes and
# their players) is held on one processor (`taskset`, BOARD_COST_CPU, default
# 0), so that every session places its threads alike. Each session is a
# fresh one; the ratios are per window, their median per quantum.
#
# Usage: bench/board/board_cost_together.sh [SECONDS] [SESSIONS] [WINDOWS] [QUANTA...]
#   (defaults: 10 s windows, 3 sessions, 2 windows per quantum and session,
#   quanta 64 256 1024)
# Builds the bench preset first. Figures go to docs/performance.md.
set -euo pipefail
seconds=${1:-10}
sessions=${2:-3}
windows=${3:-2}
quanta=(64 256 1024)
[ $# -gt 3 ] && quanta=("${@:4}")
settle=${BOARD_COST_SETTLE:-6}
here=$(cd "$(dirname "$0")" && pwd)

if [ -z "${BOARD_COST_ONE_SESSION:-}" ]; then
  # The build runs on every processor; each session then on one.
  (cd "$here/../.." && cmake --preset bench >/dev/null &&
    cmake --build --preset bench --target zirovivizur-dsp board_tool sound_probe >/dev/null)
  results=$(mktemp)
  trap 'rm -f "$results"' EXIT
  cpu=${BOARD_COST_CPU:-0}
  echo "board, convolver and passthrough together: 48 kHz, $seconds s windows," \
    "$sessions sessions on processor $cpu of $(nproc), load $(cut -d' ' -f1-3 /proc/loadavg)"
  for ((session = 1; session <= sessions; session++)); do
    BOARD_COST_ONE_SESSION=1 taskset -c "$cpu" "$0" "$seconds" 1 "$windows" "${quanta[@]}" |
      tee -a "$results"
  done
  echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
  source "$here/board_cost_kinds.sh"
  grep '^window: ' "$results" | cut -d' ' -f2-5 >"$results.windows"
  summarize "$results.windows" "$seconds"
  summarize_ratios "$results"
  rm -f "$results.windows"
  exit 0
fi

source "$here/board_session.sh"
source "$here/board_cost_kinds.sh"
pw-metadata -n settings 0 clock.force-rate 48000 >/dev/null
"$bin/sound_probe" noise "$work/noise.wav" \
  $((${#quanta[@]} * (settle + windows * (seconds + 2)) + 30)) 48000
"$bin/board_tool" taps "$work/taps.wav" 48000 linear >/dev/null

kinds=(board convolver passthrough)
declare -A process_of target_of
for kind in "${kinds[@]}"; do
  start_kind "$kind"
  process_of[$kind]=$process
  target_of[$kind]=$target
done
for kind in "${kinds[@]}"; do
  pw-play --target "${target_of[$kind]}" "$work/noise.wav" &
  pids+=($!)
done

declare -A start used
for quantum in "${quanta[@]}"; do
  pw-metadata -n settings 0 clock.force-quantum "$quantum" >/dev/null
  sleep "$settle"
  for ((w = 0; w < windows; w++)); do
    folder=$(mktemp -d "$work/profile.XXXX")
    (cd "$folder" && exec pw-profiler -o profiler.log >/dev/null 2>&1) &
    profiler=$!
    pids+=("$profiler")
    for kind in "${kinds[@]}"; do start[$kind]=$(cpu_ns "${process_of[$kind]}"); done
    sleep "$seconds"
    for kind in "${kinds[@]}"; do used[$kind]=$(($(cpu_ns "${process_of[$kind]}") - start[$kind])); done
    kill -INT "$profiler" 2>/dev/null || true
    wait "$profiler" 2>/dev/null || true
    for kind in "${kinds[@]}"; do
      awk -v k="$kind" -v q="$quantum" -v u="${used[$kind]}" -v t="$seconds" \
        -v l="$(late_cycles "$folder" "${target_of[$kind]}")" \
        'BEGIN { printf "window: %s %d %.3f %d\n", k, q, 100 * u / 1e9 / t, l }'
    done
    awk -v q="$quantum" -v b="${used[board]}" -v c="${used[convolver]}" \
      'BEGIN { printf "ratio: %d %.3f\n", q, (c > 0 ? b / c : 0) }'
  done
done
