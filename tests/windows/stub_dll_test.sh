#!/usr/bin/env bash
# The maker's DLL drops in: a stub RUDEVOVED.dll of the tests' own, put in
# place of ours beside ZiroviVizur.exe, is the one the program calls, from
# VX_Initialize to VX_Close; the program binds all seven operations by name
# when it is loaded, so a DLL that lacks one keeps it from starting.
#   stub_dll_test.sh <build folder> <source root> <stub DLL> <stub DLL lacking VX_GetIntArray> <objdump>
set -euo pipefail
build=$1
root=$2
stub=$3
incomplete=$4
objdump=$5
source "$root/scripts/virtual-display.sh"
source "$root/tests/windows/program_folder.sh"

work=$(mktemp -d)
# A program left running by a failed check would take the next test's
# keys (both windows bear one title): it ends with the test.
pid=
trap 'if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
folder="$work/program"
lay_out_program_folder "$build" "$folder"
export STUB_RUDEVOVED_LOG="$work/stub.log" RUDEVOVED_TRACE="$work/trace.log"
fail() {
  echo "FAIL: $*" >&2
  [ -e "$STUB_RUDEVOVED_LOG" ] && cat "$STUB_RUDEVOVED_LOG" >&2
  exit 1
}
calls() { cut -f1 "$STUB_RUDEVOVED_LOG" 2>/dev/null || true; }

cp "$stub" "$folder/RUDEVOVED.dll"
cd "$folder"
# Wine leaves helpers of its own running, which must not hold the test's output open.
wine ZiroviVizur.exe >"$work/wine.log" 2>&1 &
pid=$!
window=$(wait_for_window "Coravel Equalizer") || fail "no window with the stub"
for _ in $(seq 100); do calls | grep -qx VX_DSPFuncTx && break; sleep 0.1; done
choose_exit "$window"
wait_for_exit "$pid" 30 || fail "the program did not end"
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS with the stub"
expected=$(printf '%s\n' VX_Initialize VX_PutIntArray VX_DSPFuncTx VX_Close)
[ "$(calls)" = "$expected" ] || fail "the stub was called: $(calls | tr '\n' ' ')"
grep -qx $'VX_DSPFuncTx\t100\t128' "$STUB_RUDEVOVED_LOG" || fail "no programming reached the stub"
[ ! -e "$RUDEVOVED_TRACE" ] || fail "our library was called, not the stub"

# A DLL that lacks one operation: Windows' loader refuses the program, since
# its import table names all seven from RUDEVOVED.dll. Wine's loader does
# not (it binds a missing import to a stub that fails when called), so the
# import table and the DLL's exports are read instead.
imports=$("$objdump" -p "$folder/ZiroviVizur.exe" |
  awk '/DLL Name: RUDEVOVED.dll/ { on = 1; next } /DLL Name:/ { on = 0 } on && $NF ~ /^VX_/ { print $NF }' | sort)
expected=$(printf '%s\n' VX_Close VX_DLLVer VX_DSPFuncRx VX_DSPFuncTx VX_GetIntArray VX_Initialize VX_PutIntArray)
[ "$imports" = "$expected" ] || fail "the program imports from RUDEVOVED.dll: $(tr '\n' ' ' <<<"$imports")"
"$objdump" -p "$incomplete" | grep -qw VX_GetIntArray && fail "the incomplete stub exports VX_GetIntArray"
echo "the stub DLL test passed"
