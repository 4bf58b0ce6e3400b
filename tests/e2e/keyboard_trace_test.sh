#!/usr/bin/env bash
# The real program on a virtual display with our library: start-up, a slider
# moved with the keyboard, "Exit" from the menu; checked through the trace.
set -euo pipefail
program=$1
root=$2
source "$root/scripts/virtual-display.sh"

work=$(mktemp -d)
# With ZV_E2E_TRACE_DIR set, the trace is kept there (see fault_lib.sh).
keep_trace() {
  if [ -n "${ZV_E2E_TRACE_DIR:-}" ] && [ -e "$trace" ]; then
    mkdir -p "$ZV_E2E_TRACE_DIR" && cp "$trace" "$ZV_E2E_TRACE_DIR/keyboard_trace_test.log"
  fi
}
trap 'keep_trace; stop_virtual_display; rm -rf "$work"' EXIT
trace="$work/trace.log"
start_virtual_display

cd "$work"
RUDEVOVED_TRACE="$trace" "$program" &
pid=$!
window=$(wait_for_window "Coravel Equalizer")

# Focus starts on "DLL Version"; nine Tabs reach left band 1, End mutes it.
send_keys "$window" Tab Tab Tab Tab Tab Tab Tab Tab Tab End
sleep 0.5
choose_exit "$window"
wait_for_exit "$pid"
status=$EXIT_STATUS

fail() {
  echo "FAIL: $*" >&2
  echo "--- trace:" >&2
  cut -c1-120 "$trace" >&2
  exit 1
}
[ "$status" = 0 ] || fail "exit status $status"

unity=$(printf '3F800000 %.0s' $(seq 32) | sed 's/ $//')
muted_left_1=$(printf '3F800000 %.0s' $(seq 16); printf '00000000'; printf ' 3F800000%.0s' $(seq 15))
ops=$(cut -f2 "$trace")

[ "$(head -n 1 <<<"$ops")" = VX_Initialize ] || fail "VX_Initialize is not first"
[ "$(tail -n 1 <<<"$ops")" = VX_Close ] || fail "VX_Close is not last"
[ "$(grep -c '^VX_Close$' <<<"$ops")" = 1 ] || fail "VX_Close not called exactly once"
grep -q "	VX_Initialize	$work/Sample100_Wavelet.OUT\$" "$trace" || fail "data file path"

# Start-up: 100 ms after VX_Initialize the unity words, 20 ms later code 100.
awk -F'\t' -v unity="$unity" '
  $2 == "VX_Initialize" { init = $1 }
  $2 == "VX_PutIntArray" && !put { put = $1; words = $4 }
  $2 == "VX_DSPFuncTx" && !tx { tx = $1; call = $3 " " $4 }
  END {
    if (words != unity) { print "first words are not all 3F800000"; exit 1 }
    if (put - init < 100) { print "VX_PutIntArray only " put - init " ms after VX_Initialize"; exit 1 }
    if (call != "100 128") { print "first function is " call; exit 1 }
    if (tx - put < 20) { print "VX_DSPFuncTx only " tx - put " ms after VX_PutIntArray"; exit 1 }
  }' "$trace" || fail "start-up sequence"

# The End key reached the DSP: left band 1 (word 17) muted, then programmed.
awk -F'\t' -v muted="$muted_left_1" '
  $2 == "VX_PutIntArray" && $4 == muted { found = NR }
  found && NR == found + 1 && $2 == "VX_DSPFuncTx" && $3 == 100 { ok = 1 }
  END { exit ok ? 0 : 1 }' "$trace" || fail "muted left band 1 was not programmed"

echo "end-to-end keyboard test passed"
