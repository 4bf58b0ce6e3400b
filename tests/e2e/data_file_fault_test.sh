#!/usr/bin/env bash
# The stimulus file missing, empty or binary ($3): the program starts, the
# library measures all the same, with another stimulus or its unit impulse
# ("Read Tx Function" reads a band centre at 0 dB), a slider still programs
# and VX_Close comes last.
set -euo pipefail
source "$(dirname "$0")/fault_lib.sh"
kind=$3
data="$work/Sample100_Wavelet.OUT"

case $kind in
  missing) ;;
  empty) : >"$data" ;;
  binary) head -c 65536 "$program" >"$data" ;;  # an ELF image: NULs and high bytes
  *) fail "unknown case $kind" ;;
esac

start_program
grep -q $'\tVX_Initialize\t'"$data"'$' "$trace" || fail "VX_Initialize was not given $data"

# "Read Tx Function" is six Tabs after "DLL Version"; it shows the value count,
# then the report.
send_keys "$window" Tab Tab Tab Tab Tab Tab space
for _ in count report; do
  box=$(wait_for_exact_window Zirovivizur) || fail "no report box"
  close_box "$box" || fail "the report box did not close"
done
grep -q $'\tVX_DSPFuncRx\t201\t256$' "$trace" || fail "no 256-byte reply to code 201"
measured=$(grep $'\tVX_GetIntArray\t64\t' "$trace" | tail -n 1 | cut -f4)
[ -n "$measured" ] || fail "the 64 measured words were not fetched"
# Right band 1's centre (375 Hz) at 0 dB: 1.0 within 0.001 dB.
case ${measured%% *} in
  3F7FF* | 3F800*) ;;
  *) fail "band 1 centre measured as word ${measured%% *}, not 1.0" ;;
esac

# Three more Tabs reach left band 1.
send_keys "$window" Tab Tab Tab
expect_still_programs
exit_and_check
echo "data file $kind: passed"
