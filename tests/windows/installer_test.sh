#!/usr/bin/env bash
# The installer under the tests' Wine: it installs silently (/S) into
# Program Files with a Start-menu entry and an entry in "Apps and features";
# the installed program, started in its installed folder as the Start-menu
# entry starts it, finds the data file there, programs and ends with
# VX_Close; the uninstaller removes everything the installer put there.
#   installer_test.sh <build folder> <source root>
set -euo pipefail
build=$1
root=$2
source "$root/scripts/virtual-display.sh"

work=$(mktemp -d)
# A program left running by a failed check would take the next test's
# keys (both windows bear one title): it ends with the test.
pid=
trap 'if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
trace="$work/trace.log"
fail() {
  echo "FAIL: $*" >&2
  [ -e "$trace" ] && cut -c1-120 "$trace" >&2
  exit 1
}
source "$root/tests/e2e/trace_counts.sh"

cpack --config "$build/CPackConfig.cmake" -G NSIS -B "$work/package" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack could not make the installer"; }
setup=$(ls "$work"/package/ZiroviVizur-*-win32-setup.exe) || fail "no installer made"

program_files=$(winepath -u 'C:\Program Files')
folder="$program_files/Coravel Equalizer"
start_menu=$(winepath -u 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs')
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Coravel Equalizer'
[ ! -e "$folder" ] || fail "$folder is there before the installer ran"
snapshot() { (cd "$program_files" && find . | sort) }
before=$(snapshot)

# The installer's own process ends with the installation: /S asks nothing.
wine "$setup" /S >"$work/setup.log" 2>&1 || fail "the installer failed"
for file in ZiroviVizur.exe RUDEVOVED.dll Sample100_Wavelet.OUT Qt6Core.dll Qt6Gui.dll \
  Qt6Widgets.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll Uninstall.exe; do
  [ -f "$folder/$file" ] || fail "the installer left out $file"
done
cmp -s "$root/data/Sample100_Wavelet.OUT" "$folder/Sample100_Wavelet.OUT" || fail "the data file differs"
find "$start_menu" -name 'Coravel Equalizer.lnk' | grep -q . || fail "no Start-menu entry"
wine reg query "$uninstall_key" 2>/dev/null | tr -d '\r' | grep -q 'DisplayName.*Coravel Equalizer' ||
  fail "no entry in Apps and features"

# Started in its installed folder, as the Start-menu entry starts it.
(cd "$folder" && exec env RUDEVOVED_TRACE="$trace" wine ZiroviVizur.exe >"$work/wine.log" 2>&1) &
pid=$!
window=$(wait_for_window "Coravel Equalizer 2.00") || fail "the installed program showed no window"
wait_for_programmings 1
choose_exit "$window"
wait_for_exit "$pid" 30 || fail "the installed program did not end"
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
windows_folder=$(winepath -w "$folder" | sed 's/\\/\\x5C/g')
grep -qF "	VX_Initialize	$windows_folder\\x5CSample100_Wavelet.OUT" "$trace" ||
  fail "the installed program did not name the data file in its folder, where it lies"
[ "$(cut -f2 "$trace" | tail -n 1)" = VX_Close ] || fail "VX_Close is not last"

# The uninstaller copies itself elsewhere and goes on there after its first
# process ended: done when the folder has gone.
wine "$folder/Uninstall.exe" /S >"$work/uninstall.log" 2>&1 || fail "the uninstaller failed"
for _ in $(seq 300); do [ -e "$folder" ] || break; sleep 0.1; done
[ ! -e "$folder" ] || fail "the uninstaller left $(cd "$folder" && find . -mindepth 1 | tr '\n' ' ')"
[ "$(snapshot)" = "$before" ] || fail "Program Files differs after uninstalling"
! find "$start_menu" -name 'Coravel Equalizer*' | grep -q . || fail "the Start-menu entry is left"
! wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "the entry in Apps and features is left"
echo "the installer passed"
