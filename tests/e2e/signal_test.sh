#!/usr/bin/env bash
# SIGTERM, SIGINT or SIGHUP ($3) sent while the program is idle, while a
# settings load is programming the DSP, or while the save dialog is open ($4).
# The program ends with status 0 after its running command has ended,
# VX_Close comes once and last, and no file is left half-written.
set -euo pipefail
source "$(dirname "$0")/fault_lib.sh"
signal=$3
when=$4

for _ in $(seq 32); do printf -- '-3\r\n'; done >"$work/all-3.HAL"
cp "$work/all-3.HAL" "$work/all-3.copy"

start_program
focus_left_band_1
expect_one_programming End "$WORD_MUTE"
muted=$(programmings)
expected=$muted

case $when in
  idle) ;;
  load)
    # Every slider changes: 32 programmings of 40 ms of waits each. The
    # signal comes while they run; the load still ends before the close.
    choose_settings_item "$window" 1
    choose_file Open "$work/all-3.HAL" >/dev/null || fail "no Open dialog"
    wait_for_programmings $((muted + 3))
    expected=$((muted + 32))
    ;;
  save-dialog)
    choose_settings_item "$window" 2
    wait_for_exact_window "Save As" >/dev/null || fail "no Save As dialog"
    ;;
  *) fail "unknown moment $when" ;;
esac

kill -s "$signal" "$pid"
wait_for_exit "$pid" 30 || fail "SIG$signal did not end the program"
pid=
check_clean_end
[ "$(programmings)" = "$expected" ] ||
  fail "$(programmings) programmings, expected $expected"
[ "$when" != load ] || [ "$(last_word 1)" = 3F353BEF ] || fail "the load did not run to its end"

# The work folder holds what the test put there and nothing the program
# wrote: no settings file, no temporary file of an interrupted save.
cmp -s "$work/all-3.HAL" "$work/all-3.copy" || fail "the settings file changed"
left=$(cd "$work" && ls -A | grep -vxE 'trace\.log|errors\.log|all-3\.HAL|all-3\.copy' || true)
[ -z "$left" ] || fail "files left in the work folder: $left"
echo "SIG$signal while $when: passed"
