#!/usr/bin/env bash
# The board's start and its resident memory beside PipeWire's own convolver
# (filter-chain's `builtin` `convolver` on the very taps the board plays, in a
# `pipewire -c` process of its own), in one private sound session at 48 kHz
# and the quantum given (default 1024). For each kind, ROUNDS times:
#
#   start to node   from starting the process to its sink in the graph;
#   start to ready  from starting the process to its output being linked on
#                   to the session's output (both links set up, as pw-mon
#                   tells: graph_times.py) and, for the board, its engine
#                   made for the rate;
#                   processor time until then beside it;
#   first 4 s       processor time of the process (every thread, from
#                   /proc/PID/task/*/schedstat) over the first 4 s of noise
#                   played into it, started as soon as it is ready;
#   steady 4 s      the same over 4 s of the same sound, 8 s after it began;
#   resident        VmRSS after those 12 s, with its anonymous and file
#                   parts, and (with -v) the mappings holding most of it,
#                   from /proc/PID/smaps.
#
# The board is started as a listener's session starts it: with its state
# file (the preset curve, linear phase) already there, nothing programmed
# after the start.
#
# Usage: bench/board/board_first_sound.sh [-v] [ROUNDS] [QUANTUM]
#   (defaults: 3 rounds, quantum 1024)
# Builds the bench preset (the release build) first. Figures go to
# docs/performance.md.
set -euo pipefail
verbose=0
if [ "${1:-}" = -v ]; then
  verbose=1
  shift
fi
rounds=${1:-3}
quantum=${2:-1024}
source "$(dirname "$0")/board_session.sh"
source "$(dirname "$0")/board_cost_kinds.sh"
pw-metadata -n settings 0 clock.force-rate 48000 >/dev/null
pw-metadata -n settings 0 clock.force-quantum "$quantum" >/dev/null
"$bin/sound_probe" noise "$work/noise.wav" 20 48000
"$bin/board_tool" taps "$work/taps.wav" 48000 linear >/dev/null

# The board's state file as a board programmed with the preset left it: a
# first run programs it and stops.
"$bin/zirovivizur-dsp" --keep-default 2>>"$work/board.log" &
process=$!
pids+=("$process")
wait_for_node_quietly coravel_equalizer 20 || { echo "the board did not start" >&2; exit 1; }
"$bin/board_tool" program preset
stop "$process"
wait_for_node_gone coravel_equalizer
# The convolver's configuration, written by a first start.
start_kind convolver
stop "$process"
wait_for_node_gone reference_convolver

# Seconds since the epoch, to the microsecond.
now() { echo "$EPOCHREALTIME"; }

# Starts kind $1 and waits until its sink $2 is ready; sets `process`,
# `node_s` (seconds from the start to its sink in the graph) and `ready_s`
# (to ready). graph_times.py watches the graph; the clock starts once it has
# seen the graph as it is.
start_and_time() {
  local kind=$1 name=$2 monitor word node_at="" ready_at="" started
  exec {monitor}< <(exec python3 "$root/bench/board/graph_times.py" "$name")
  read -r -t 20 word <&"$monitor" && [ "$word" = listening ] ||
    { echo "pw-mon did not list the graph" >&2; exit 1; }
  started=$(now)
  case $kind in
    board)
      : >"$work/board.log"
      "$bin/zirovivizur-dsp" --keep-default 2>>"$work/board.log" &
      ;;
    convolver) pipewire -c "$work/reference_convolver.conf" >>"$work/reference_convolver.log" 2>&1 & ;;
  esac
  process=$!
  pids+=("$process")
  while read -r -t 30 word at <&"$monitor"; do
    case $word in
      node) node_at=$at ;;
      linked) ready_at=$at ;;
    esac
  done
  exec {monitor}<&-
  [ -n "$node_at" ] && [ -n "$ready_at" ] ||
    { echo "$kind: its sink $name was not linked within 30 s" >&2; exit 1; }
  # The board's engine for the rate is made once its streams know the rate:
  # ready when both are done.
  if [ "$kind" = board ]; then
    while ! grep -q "equalizing at" "$work/board.log"; do
      sleep 0.002
      ready_at=$(now)
    done
  fi
  node_s=$(awk -v a="$started" -v b="$node_at" 'BEGIN { printf "%.4f", b - a }')
  ready_s=$(awk -v a="$started" -v b="$ready_at" 'BEGIN { printf "%.4f", b - a }')
}

# kB in the mappings of process $1 that hold the most, in lines "kB name".
largest_mappings() {
  awk '/^[0-9a-f]+-[0-9a-f]+ / { name = ($6 == "") ? "[unnamed]" : $6; sub(/.*\//, "", name) }
    /^Rss:/ { rss[name] += $2 }
    END { for (n in rss) if (rss[n] >= 100) printf "%d %s\n", rss[n], n }' "/proc/$1/smaps" |
    sort -rn | head -12
}

round() {
  local kind=$1 name=$2 player before_cpu t0 t4 t8 t12 rss anon files
  start_and_time "$kind" "$name"
  before_cpu=$(cpu_ns "$process")
  pw-play --target "$name" "$work/noise.wav" &
  player=$!
  pids+=("$player")
  t0=$(cpu_ns "$process")
  sleep 4
  t4=$(cpu_ns "$process")
  sleep 4
  t8=$(cpu_ns "$process")
  sleep 4
  t12=$(cpu_ns "$process")
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$process/status")
  anon=$(awk '/^RssAnon:/ { print $2 }' "/proc/$process/status")
  files=$(awk '/^RssFile:/ { print $2 }' "/proc/$process/status")
  if [ "$verbose" = 1 ]; then
    echo "$kind: the mappings of 100 kB or more (kB):"
    largest_mappings "$process" | sed 's/^/  /'
  fi
  stop "$player"
  stop "$process"
  wait_for_node_gone "$name"
  awk -v k="$kind" -v n="$node_s" -v r="$ready_s" -v c="$before_cpu" -v a="$t0" -v b="$t4" -v s="$t8" -v e="$t12" \
    -v m="$rss" -v an="$anon" -v f="$files" 'BEGIN {
      printf "%-10s %8.1f ms %8.1f ms %8.1f ms %8.1f ms %8.1f ms %8d kB (anonymous %d, files %d)\n",
        k, 1000 * n, 1000 * r, c / 1e6, (b - a) / 1e6, (e - s) / 1e6, m, an, f }' | tee -a "$work/rounds.txt"
}

echo "board and filter-chain's convolver from their start: 48 kHz, quantum $quantum, $rounds rounds," \
  "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf "%-10s %11s %11s %11s %11s %11s %11s\n" kind "to node" "to ready" "cpu then" "first 4 s" "steady 4 s" resident
for ((r = 0; r < rounds; r++)); do
  round board coravel_equalizer
  round convolver reference_convolver
done
awk "$awk_median"'
  { for (i = 2; i <= 12; i++) v[$1, i] = v[$1, i] " " $i; kinds[$1] = 1 }
  END {
    for (k in kinds) printf "median %-10s to node %.1f ms, to ready %.1f ms (cpu %.1f ms), first 4 s %.1f ms, steady 4 s %.1f ms, resident %d kB\n",
      k, median(v[k, 2]), median(v[k, 4]), median(v[k, 6]), median(v[k, 8]), median(v[k, 10]), median(v[k, 12]) }' "$work/rounds.txt"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
