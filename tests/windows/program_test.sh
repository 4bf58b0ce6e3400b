#!/usr/bin/env bash
# The real ZiroviVizur.exe under the tests' Wine, in a folder laid out as the
# installer lays it: start-up, the one-shot "DLL Version" and "Read Tx
# Function", a slider moved from the keyboard, "Exit"; checked through our
# library's trace.
#   program_test.sh <build folder> <source root>
set -euo pipefail
build=$1
root=$2
source "$root/scripts/virtual-display.sh"
source "$root/tests/windows/program_folder.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
folder="$work/Coravel Equalizer"
lay_out_program_folder "$build" "$folder"
trace="$work/trace.log"

fail() {
  echo "FAIL: $*" >&2
  [ -e "$trace" ] && cut -c1-120 "$trace" >&2
  exit 1
}
source "$root/tests/e2e/trace_counts.sh"
ops() { cut -f2 "$trace"; }

cd "$folder"
# Wine leaves helpers of its own running, which must not hold the test's output open.
RUDEVOVED_TRACE="$trace" wine ZiroviVizur.exe >"$work/wine.log" 2>&1 &
pid=$!
window=$(wait_for_window "Coravel Equalizer") || fail "no window"
wait_for_programmings 1

# Focus starts on "DLL Version", whose report comes in Windows' own message
# box; six Tabs on, "Read Tx Function" shows the value count, then the
# report. Neither programs the DSP.
send_keys "$window" space
box=$(wait_for_exact_window Zirovivizur) || fail "no DLL version box"
close_box "$box" || fail "the DLL version box did not close"
send_keys "$window" Tab Tab Tab Tab Tab Tab space
for _ in count report; do
  box=$(wait_for_exact_window Zirovivizur) || fail "no transfer function box"
  close_box "$box" || fail "the transfer function box did not close"
done
grep -q $'\tVX_DLLVer$' "$trace" || fail "DLL Version did not ask the library"
grep -q $'\tVX_DSPFuncRx\t201\t256$' "$trace" || fail "no 256-byte reply to code 201"
grep -q $'\tVX_GetIntArray\t64\t' "$trace" || fail "the 64 measured words were not fetched"
[ "$(programmings)" = 1 ] || fail "a report programmed the DSP"

# Three more Tabs reach left band 1; Up raises it one step, End mutes it:
# one programming each.
send_keys "$window" Tab Tab Tab Up
wait_for_programmings 2
send_keys "$window" End
wait_for_programmings 3
choose_exit "$window"
wait_for_exit "$pid" 30 || fail "the program did not end"
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"

[ "$(ops | head -n 1)" = VX_Initialize ] || fail "VX_Initialize is not first"
[ "$(ops | tail -n 1)" = VX_Close ] || fail "VX_Close is not last"
[ "$(ops | grep -cx VX_Close)" = 1 ] || fail "VX_Close not called exactly once"
[ "$(programmings)" = 3 ] || fail "programmed $(programmings) times, expected 3"
# The data file's path as Windows names the working folder (the trace
# writes a backslash as \x5C).
windows_folder=$(winepath -w "$folder" | sed 's/\\/\\x5C/g')
grep -qF "	VX_Initialize	$windows_folder\\x5CSample100_Wavelet.OUT" "$trace" ||
  fail "data file path is not $windows_folder\\x5CSample100_Wavelet.OUT"

unity=$(printf '3F800000 %.0s' $(seq 32) | sed 's/ $//')
left_1() { printf '3F800000 %.0s' $(seq 16); printf '%s' "$1"; printf ' 3F800000%.0s' $(seq 15); }
# Start-up: 100 ms after VX_Initialize the unity words, 20 ms later code 100;
# then +1 dB and Mute on left band 1 (word 17), each followed by code 100.
awk -F'\t' -v unity="$unity" -v up="$(left_1 3F8F9E4D)" -v mute="$(left_1 00000000)" '
  $2 == "VX_Initialize" { init = $1 }
  $2 == "VX_PutIntArray" { put[++puts] = $1; words[puts] = $4 }
  $2 == "VX_DSPFuncTx" && $3 == 100 { tx[++txs] = $1; call[txs] = $3 " " $4 }
  END {
    if (words[1] != unity) { print "first words are not all 3F800000"; exit 1 }
    if (put[1] - init < 100) { print "VX_PutIntArray only " put[1] - init " ms after VX_Initialize"; exit 1 }
    if (words[2] != up) { print "the second words are not left band 1 at +1 dB"; exit 1 }
    if (words[3] != mute) { print "the third words are not left band 1 muted"; exit 1 }
    for (i = 1; i <= 3; i++) {
      if (call[i] != "100 128") { print "function " i " is " call[i]; exit 1 }
      if (tx[i] - put[i] < 20) { print "VX_DSPFuncTx " i " only " tx[i] - put[i] " ms after VX_PutIntArray"; exit 1 }
    }
  }' "$trace" || fail "programming sequence"
echo "the Windows program passed"
