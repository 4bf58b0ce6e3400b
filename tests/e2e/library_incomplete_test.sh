#!/usr/bin/env bash
# A library that lacks one of the seven operations (VX_DLLVer): the loader
# binds every operation when the program starts, so it refuses to start it,
# with its message and a non-zero status, before anything is called. Bound
# lazily, the program would start, program the DSP, and die at the first
# "DLL Version" without closing the library.
set -euo pipefail
source "$(dirname "$0")/fault_lib.sh"
incomplete_library_folder=$3

cd "$work"
status=0
LD_LIBRARY_PATH="$incomplete_library_folder" RUDEVOVED_TRACE="$trace" \
  timeout 20 "$program" 2>"$errors" || status=$?
[ "$status" != 124 ] || fail "the program started with a library that lacks VX_DLLVer"
[ "$status" != 0 ] || fail "the program ended with status 0"
grep -q 'undefined symbol: VX_DLLVer' "$errors" || fail "no loader message about VX_DLLVer"
[ ! -s "$trace" ] || fail "the library was called: $(ops | tr '\n' ' ')"
echo "library without VX_DLLVer: status $status, $(grep -m1 'undefined symbol' "$errors")"
