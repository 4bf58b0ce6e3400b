#!/usr/bin/env bash
# Prints the figures of one bench/run-all against the goals, from the results
# it left in OUT_DIR (machine.txt, program_bench.json, whole_process.txt).
#
#   bench/summary.sh OUT_DIR
set -euo pipefail
out=$1
bench=$out/program_bench.json
whole=$out/whole_process.txt

# The median real time of benchmark $1, in ms.
ms() {
  jq -r --arg name "$1" '.benchmarks[]
    | select(.run_name == $name and .aggregate_name == "median")
    | .real_time * ({"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1e3}[.time_unit])' "$bench"
}
figure() { awk -v name="$2" '$1 == name { print $2 }' "$1"; }
calc() { awk "BEGIN { printf \"$1\", $2 }"; }
verdict() { awk -v v="$1" -v limit="$2" 'BEGIN { print (v <= limit ? "met" : "MISSED") }'; }
row() { printf '%-44s %-34s %-12s %s\n' "$@"; }

echo "Figures of the run of $(figure "$out/machine.txt" date) ($(figure "$out/machine.txt" commit))"
echo "Machine: $(figure "$out/machine.txt" cpu | tr _ ' '), $(figure "$out/machine.txt" cores) cores," \
  "$(figure "$out/machine.txt" memory_mb) MB, $(figure "$out/machine.txt" os | tr _ ' ')," \
  "Qt $(figure "$out/machine.txt" qt)"
echo "Load average (1/5/15 min) before: $(figure "$out/machine.txt" load_before)," \
  "after: $(figure "$out/machine.txt" load_after)"
# Our own run keeps about one core busy; more than the machine's cores in
# the last minute means other work competed, and wall-clock times are high.
busy=$(awk -v after="$(figure "$out/machine.txt" load_after)" \
  -v cores="$(figure "$out/machine.txt" cores)" 'BEGIN { split(after, a, "/"); print (a[1] > cores) }')
[ "$busy" = 0 ] || echo "NOTE: the machine was busy with other work; wall-clock figures are high," \
  "the processor times less so."
echo

echo "In-process benchmarks, medians of 5 (ms):"
jq -r '.benchmarks[] | select(.aggregate_name == "median")
  | [.run_name, .real_time * ({"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1e3}[.time_unit])] | @tsv' \
  "$bench" | awk -F'\t' '{ printf "  %-36s %10.4f\n", $1, $2 }'
echo

echo "Whole process on Xvfb, medians of $(figure "$whole" runs) runs (ms, kB):"
awk '$1 != "runs" { printf "  %-36s %10s\n", $1, $2 }' "$whole"
echo

program=$(ms BM_ProgramEqualizer)
program_dsp=$(ms BM_ProgramEqualizerSoftwareDsp)
tx32=$(ms BM_TxReportText/32)
tx10000=$(ms BM_TxReportText/10000)
per_word=$(calc %.3f "($tx10000 / 10000) / ($tx32 / 32)")
big_o=$(jq -r '.benchmarks[] | select(.run_name == "BM_TxReportText" and .aggregate_name == "BigO")
  | .big_o' "$bench")
startup_ratio=$(figure "$whole" startup_ratio)
rss_ratio=$(figure "$whole" rss_ratio)
load=$(figure "$whole" load_32_moves_ms)
load_ratio=$(figure "$whole" load_ratio)

row "Goal" "Figure (medians)" "Limit" "Verdict"
row "ProgramEqualizer beyond its 40 ms of waits" \
  "$(calc %.3f "$program") ms ($(calc %.3f "$program_dsp") ms with our DSP)" "1 ms" \
  "$(verdict "$(awk -v a="$program" -v b="$program_dsp" 'BEGIN { print (a > b ? a : b) }')" 1)"
row "Start-up less waits / baseline shown" \
  "$(figure "$whole" startup_less_waits_ms) / $(figure "$whole" baseline_shown_ms) ms = $startup_ratio" \
  "1.3" "$(verdict "$startup_ratio" 1.3)"
row "  (processor time of the main thread)" \
  "$(figure "$whole" startup_cpu_ms) / $(figure "$whole" baseline_shown_cpu_ms) ms = $(calc %.3f \
    "$(figure "$whole" startup_cpu_ms) / $(figure "$whole" baseline_shown_cpu_ms)")" "" "(no goal)"
row "Peak RSS / baseline's" \
  "$(figure "$whole" peak_rss_kb) / $(figure "$whole" baseline_peak_rss_kb) kB = $rss_ratio" \
  "1.2" "$(verdict "$rss_ratio" 1.2)"
row "Load moving 32 sliders / 32 x 40 ms" "$load / 1280 ms = $load_ratio" "1.02" \
  "$(verdict "$load_ratio" 1.02)"
gap=$(figure "$whole" queued_gap_beyond_40_ms)
row "Queued programmings, gap beyond 40 ms" "$gap ms" "1 ms" "$(verdict "$gap" 1)"
row "Tx report, time per word 10000 / 32" "$per_word (fitted: O($big_o))" "linear" \
  "$(verdict "$per_word" 1.1)"
