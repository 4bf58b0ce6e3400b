#!/usr/bin/env bash
# Whole-process figures of the program against a minimal Qt 6 Widgets program
# that shows one 792 x 392 window (startup_baseline), both on a virtual X
# display, several runs each, as medians and ratios:
#   start-up  exec to the first "VX_DSPFuncTx 100 128" in the library trace,
#             less the 120 ms of waits before it (100 ms, then 20 ms), against
#             exec to the baseline's first show event; both measured by
#             startup_probe, which sees the line the moment it is written.
#             The baseline's first paint, which it stamps itself, is shown
#             too, and the processor time of either main thread until its
#             mark, which machine load does not inflate
#   memory    peak RSS of a whole run (/usr/bin/time -v) against the baseline's
#   load      "Load Settings" of a file that moves all 32 sliders, from the
#             trace: 31 programming cycles, first to last "VX_DSPFuncTx 100",
#             scaled to 32 and set against 32 x 40 ms
#   queued    41 Up keys sent at once to a focused slider, so that they wait
#             in the queue while the DSP is programmed: from the trace, the
#             gap between consecutive programmings ("VX_DSPFuncTx 100" to the
#             next) beyond its 40 ms of waits, median and largest of the 40
#             gaps, and where the median goes: the 20 ms wait between the
#             words and the command, and the way from the command to the next
#             words (the other 20 ms wait, the status line and the band
#             labels, the next key and the next gain words)
#
#   bench/process/whole_process.sh BUILD_DIR OUT_DIR [RUNS]
#
# Writes OUT_DIR/whole_process.txt ("figure value" lines, medians) and
# OUT_DIR/whole_process_runs.tsv (every run), and prints the figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
runs=${3:-7}

program=$build/bin/ZiroviVizur
baseline=$build/bin/startup_baseline
probe=$build/bin/startup_probe
for binary in "$program" "$baseline" "$probe"; do
  [ -x "$binary" ] || { echo "missing $binary: build the release preset first" >&2; exit 1; }
done

# Long enough for either window to be shown and painted before it is closed,
# so the peak RSS holds the painted window.
linger_ms=1500
prescribed_startup_waits_ms=120
programming_waits_ms=40
tx100=$'\tVX_DSPFuncTx\t100\t128'

source "$root/scripts/virtual-display.sh"
work=$(mktemp -d)
trap 'stop_virtual_display; rm -rf "$work"' EXIT
# A display of its own (see virtual-display.sh): tests starting displays at
# the same time can neither take nor end it, and it dies with this script.
start_virtual_display || exit 1
unset QT_QPA_PLATFORM
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
# Both programs start where the program finds the stimulus, as ./run does.
ln -s "$root/data/Sample100_Wavelet.OUT" "$work/Sample100_Wavelet.OUT"
cd "$work"

median() {
  sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) exit 1
    if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# The median of column $2 of file $1.
median_of() { awk -v c="$2" '{ print $c }' "$1" | median; }
# The value of "figure" in a "figure value" file.
figure() { awk -v name="$2" '$1 == name { print $2 }' "$1"; }
peak_rss_kb() { awk -F': ' '/Maximum resident set size/ { print $2 }' "$1"; }

# One start-up of the program; appends "startup_ms rss_kb library_ms init_ms
# put_ms tx_ms cpu_ms": the library's load from exec, then three times from
# the trace (ms since the library loaded), then the main thread's processor
# time until the first programming.
run_program() {
  RUDEVOVED_TRACE=$work/trace.log /usr/bin/time -v -o "$work/time.txt" \
    "$probe" "$work/trace.log" "$tx100" "$linger_ms" "$program" >"$work/probe.txt"
  awk -F'\t' -v startup="$(figure "$work/probe.txt" startup_ms)" \
    -v rss="$(peak_rss_kb "$work/time.txt")" -v cpu="$(figure "$work/probe.txt" cpu_ms)" '
    $2 == "VX_Initialize" && init == "" { init = $1 }
    $2 == "VX_PutIntArray" && put == "" { put = $1 }
    $2 == "VX_DSPFuncTx" && $3 == 100 && tx == "" { tx = $1 }
    END { printf "%s %s %.3f %s %s %s %s\n", startup, rss, startup - tx, init, put, tx, cpu }' \
    "$work/trace.log"
}

# One start-up of the baseline; appends "startup_ms rss_kb painted_ms cpu_ms":
# its first paint from its own stamp, and its main thread's processor time
# until its first show event.
run_baseline() {
  ZV_BASELINE_MARK=$work/mark.log /usr/bin/time -v -o "$work/time.txt" \
    "$probe" "$work/mark.log" shown "$linger_ms" "$baseline" >"$work/probe.txt"
  awk -F'\t' -v startup="$(figure "$work/probe.txt" startup_ms)" \
    -v rss="$(peak_rss_kb "$work/time.txt")" -v exec_at="$(figure "$work/probe.txt" exec_at_ms)" \
    -v cpu="$(figure "$work/probe.txt" cpu_ms)" '
    $2 == "painted" { printf "%s %s %.3f %s\n", startup, rss, $1 - exec_at, cpu; exit }' \
    "$work/mark.log"
}

# One "Load Settings" of $work/MOVEALL.HAL, driven with the keyboard; appends
# the span of 31 programming cycles, then the mean time from the words to
# the command (one 20 ms wait) and from the command to the next words (the
# other wait and the program's work for the next move), all in ms.
run_load() {
  local trace=$work/load-trace.log pid window dialog
  rm -f "$trace"
  RUDEVOVED_TRACE=$trace "$program" &
  pid=$!
  window=$(wait_for_window "Coravel Equalizer")
  sleep 0.5
  # Alt+S opens the Settings menu on its first entry, the sampling-rate
  # caption; "Load Settings" is the next one.
  send_keys "$window" alt+s
  sleep 0.5
  xdotool key Down Return
  dialog=$(wait_for_window '^Open$' 10)
  xdotool windowfocus --sync "$dialog"
  xdotool key ctrl+a
  xdotool type --delay 10 "$work/MOVEALL.HAL"
  xdotool key Return
  # The start-up programming, then one for each of the 32 moves.
  for _ in $(seq 300); do
    [ "$(grep -c "$tx100" "$trace")" -ge 33 ] && break
    sleep 0.1
  done
  kill -TERM "$pid"
  wait_for_exit "$pid"
  awk -F'\t' '$2 == "VX_PutIntArray" { put[++p] = $1 }
    $2 == "VX_DSPFuncTx" && $3 == 100 { tx[++n] = $1 }
    END {
      if (n != 33 || p != 33) exit 1
      for (i = 2; i <= 33; i++) wait += tx[i] - put[i]
      for (i = 2; i < 33; i++) next_move += put[i + 1] - tx[i]
      printf "%.3f %.3f %.3f\n", tx[33] - tx[2], wait / 32, next_move / 31
    }' "$trace" ||
    { echo "the load did not program 32 times" >&2; return 1; }
}

# One burst of 41 Up keys to left band 1, taken from 0 towards the top, each
# key a new position; appends the median and the largest gap beyond 40 ms,
# then the median time from the words to the command less 20 ms, and from
# the command to the next words less 20 ms, all in ms.
queued_keys=41
run_queued() {
  local trace=$work/queued-trace.log pid window
  rm -f "$trace"
  RUDEVOVED_TRACE=$trace "$program" &
  pid=$!
  window=$(wait_for_window "Coravel Equalizer")
  sleep 0.5
  # Focus starts on "DLL Version"; nine Tabs reach left band 1.
  send_keys "$window" Tab Tab Tab Tab Tab Tab Tab Tab Tab
  sleep 0.3
  xdotool key --delay 0 $(printf 'Up %.0s' $(seq "$queued_keys"))
  for _ in $(seq 300); do
    [ "$(grep -c "$tx100" "$trace")" -ge $((queued_keys + 1)) ] && break
    sleep 0.1
  done
  kill -TERM "$pid"
  wait_for_exit "$pid"
  awk -F'\t' '$2 == "VX_PutIntArray" { put[++p] = $1 }
    $2 == "VX_DSPFuncTx" && $3 == 100 { tx[++n] = $1 }
    END { for (i = 2; i < n; i++) print tx[i + 1] - tx[i] - 40, tx[i] - put[i] - 20, put[i + 1] - tx[i] - 20 }' \
    "$trace" >"$work/gaps.txt"
  [ "$(wc -l <"$work/gaps.txt")" = $((queued_keys - 1)) ] ||
    { echo "the queued keys did not program $queued_keys times" >&2; return 1; }
  printf '%s %s %s %s\n' "$(median_of "$work/gaps.txt" 1)" \
    "$(awk '{ print $1 }' "$work/gaps.txt" | sort -g | tail -n 1)" \
    "$(median_of "$work/gaps.txt" 2)" "$(median_of "$work/gaps.txt" 3)"
}

# Right bands 1..16 at +1..+16 dB, left bands at +17..+32 dB: every slider
# leaves its start position 0, so each of the 32 sets programs once.
for gain in $(seq 32); do printf '%d\r\n' "$gain"; done >"$work/MOVEALL.HAL"

echo "Whole-process runs on $DISPLAY: $runs of each, after one warm-up run each."
run_program >/dev/null
run_baseline >/dev/null
: >"$work/program.txt"
: >"$work/baseline.txt"
: >"$work/load.txt"
: >"$work/queued.txt"
for run in $(seq "$runs"); do
  run_program >>"$work/program.txt"
  run_baseline >>"$work/baseline.txt"
  run_load >>"$work/load.txt"
  run_queued >>"$work/queued.txt"
  echo "  run $run of $runs done"
done

startup=$(median_of "$work/program.txt" 1)
startup_less_waits=$(awk -v s="$startup" -v w="$prescribed_startup_waits_ms" \
  'BEGIN { printf "%.3f", s - w }')
baseline_startup=$(median_of "$work/baseline.txt" 1)
rss=$(median_of "$work/program.txt" 2)
baseline_rss=$(median_of "$work/baseline.txt" 2)
cycles=$(median_of "$work/load.txt" 1)
load=$(awk -v c="$cycles" 'BEGIN { printf "%.3f", c * 32 / 31 }')
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

{
  echo "runs $runs"
  echo "startup_ms $startup"
  echo "startup_less_waits_ms $startup_less_waits"
  echo "baseline_shown_ms $baseline_startup"
  echo "baseline_painted_ms $(median_of "$work/baseline.txt" 3)"
  echo "startup_ratio $(ratio "$startup_less_waits" "$baseline_startup")"
  echo "startup_cpu_ms $(median_of "$work/program.txt" 7)"
  echo "baseline_shown_cpu_ms $(median_of "$work/baseline.txt" 4)"
  echo "exec_to_library_ms $(median_of "$work/program.txt" 3)"
  echo "library_to_initialize_ms $(median_of "$work/program.txt" 4)"
  echo "library_to_first_words_ms $(median_of "$work/program.txt" 5)"
  echo "library_to_first_programming_ms $(median_of "$work/program.txt" 6)"
  echo "peak_rss_kb $rss"
  echo "baseline_peak_rss_kb $baseline_rss"
  echo "rss_ratio $(ratio "$rss" "$baseline_rss")"
  echo "load_32_moves_ms $load"
  echo "load_prescribed_ms $((32 * programming_waits_ms))"
  echo "load_ratio $(ratio "$load" $((32 * programming_waits_ms)))"
  echo "load_words_to_command_ms $(median_of "$work/load.txt" 2)"
  echo "load_command_to_next_words_ms $(median_of "$work/load.txt" 3)"
  echo "queued_gap_beyond_40_ms $(median_of "$work/queued.txt" 1)"
  echo "queued_gap_beyond_40_largest_ms $(median_of "$work/queued.txt" 2)"
  echo "queued_words_to_command_beyond_20_ms $(median_of "$work/queued.txt" 3)"
  echo "queued_command_to_next_words_beyond_20_ms $(median_of "$work/queued.txt" 4)"
} >"$out/whole_process.txt"
{
  printf 'run\tprogram_startup_ms\tprogram_rss_kb\texec_to_library_ms\tinitialize_ms\tfirst_words_ms\tfirst_programming_ms\tprogram_cpu_ms\tbaseline_shown_ms\tbaseline_rss_kb\tbaseline_painted_ms\tbaseline_cpu_ms\tload_31_cycles_ms\twords_to_command_ms\tcommand_to_next_words_ms\tqueued_gap_beyond_40_ms\tqueued_gap_largest_ms\tqueued_words_to_command_beyond_20_ms\tqueued_command_to_next_words_beyond_20_ms\n'
  paste -d' ' "$work/program.txt" "$work/baseline.txt" "$work/load.txt" "$work/queued.txt" | awk -v OFS='\t' '{ $1 = $1; print NR, $0 }'
} >"$out/whole_process_runs.tsv"

while read -r name value; do printf '  %-34s %s\n' "$name" "$value"; done <"$out/whole_process.txt"
