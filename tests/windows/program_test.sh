#!/usr/bin/env bash
# The real ZiroviVizur.exe under the tests' Wine, in a folder laid out as the
# installer lays it: start-up, the one-shot "DLL Version" and "Read Tx
# Function", a slider moved from the keyboard, a settings save and load
# round trip, both reports' texts after a band is muted and one raised,
# "Exit"; checked through our library's trace and against the Linux
# program's texts for the same slider moves.
#   program_test.sh <build folder> <source root> <read_box.exe> <linux_report_texts>
set -euo pipefail
build=$1
root=$2
read_box=$(realpath "$3")
linux_report_texts=$(realpath "$4")
[ -x "$linux_report_texts" ] ||
  { echo "FAIL: no $linux_report_texts: build the Linux sanitize preset first" >&2; exit 1; }
source "$root/scripts/virtual-display.sh"
source "$root/tests/windows/program_folder.sh"

work=$(mktemp -d)
# A program left running by a failed check would take the next test's
# keys (both windows bear one title): it ends with the test.
pid=
trap 'if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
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
# On a display without a window manager Wine's file dialog has no name: it
# is the visible window that was not there before the menu opened it (the
# menu has gone by then). Types path $1 into its file-name field, which has
# the keyboard, confirms it and waits until the dialog has gone.
visible_windows() { xdotool search --onlyvisible --name '' 2>/dev/null || true; }
choose_in_file_dialog() {
  local dialog=
  sleep 0.5
  for _ in $(seq 300); do
    dialog=$(visible_windows | grep -vxF "$shown_before" | head -n 1) || true
    [ -n "$dialog" ] && break
    sleep 0.1
  done
  [ -n "$dialog" ] || return 1
  xdotool windowfocus --sync "$dialog"
  xdotool key ctrl+a
  xdotool type --delay 10 "$1"
  xdotool key Return
  for _ in $(seq 300); do
    visible_windows | grep -qx "$dialog" || return 0
    sleep 0.1
  done
  return 1
}
# The text of the message box open now, as Windows holds it.
read_message_box() {
  wine "$read_box" message Zirovivizur 2>>"$work/wine.log"
}
# The text of report box $1: its text view (a Shift+Tab back from OK) copied
# whole to the clipboard, which read_box then empties. Nothing when no text
# is copied within 10 s.
copy_report() {
  local copied=$work/copied
  xdotool windowfocus --sync "$1"
  xdotool key --delay 60 shift+Tab ctrl+a ctrl+c
  for _ in $(seq 100); do
    wine "$read_box" clipboard >"$copied" 2>>"$work/wine.log" && break
    : >"$copied"
    sleep 0.1
  done
  cat "$copied"
}
last_words() { grep $'\tVX_PutIntArray\t' "$trace" | tail -n 1 | cut -f4; }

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
muted=$(last_words)

# "Save Settings" in the system's dialog writes the file with CR LF line
# ends; after another move, "Load Settings" of it programs the muted band
# again.
saved="$work/saved.HAL"
shown_before=$(visible_windows)
choose_settings_item "$window" 2
choose_in_file_dialog "$(winepath -w "$saved")" || fail "no save dialog"
for _ in $(seq 100); do [ -s "$saved" ] && break; sleep 0.1; done
[ -s "$saved" ] || fail "the settings were not saved"
[ "$(tr -cd '\n' <"$saved" | wc -c)" -gt 1 ] || fail "the saved settings have no lines"
[ "$(grep -c $'\r$' "$saved")" = "$(wc -l <"$saved")" ] || fail "a saved line does not end with CR LF"
[ "$(tail -c 2 "$saved" | od -An -tx1 | tr -d ' ')" = 0d0a ] || fail "the saved file does not end with CR LF"
send_keys "$window" Up
wait_for_programmings 4
[ "$(last_words)" != "$muted" ] || fail "Up did not change the words"
shown_before=$(visible_windows)
choose_settings_item "$window" 1
choose_in_file_dialog "$(winepath -w "$saved")" || fail "no open dialog"
wait_for_programmings 5
[ "$(last_words)" = "$muted" ] || fail "loading the saved settings did not program them"

# Left band 2 two steps up; then "Read Equalizer Values", six Shift+Tabs
# back, and "Read Tx Function", two Tabs on from there. Every box's text is
# kept for the comparison below.
send_keys "$window" Tab Up Up
wait_for_programmings 7
mkdir "$work/windows" "$work/linux"
send_keys "$window" shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab space
box=$(wait_for_exact_window Zirovivizur) || fail "no equalizer report"
copy_report "$box" >"$work/windows/1"
close_box "$box" || fail "the equalizer report did not close"
send_keys "$window" Tab Tab space
box=$(wait_for_exact_window Zirovivizur) || fail "no value count box"
read_message_box >"$work/windows/2" || fail "the value count box has no text"
close_box "$box" || fail "the value count box did not close"
box=$(wait_for_exact_window Zirovivizur) || fail "no transfer function report"
copy_report "$box" >"$work/windows/3"
close_box "$box" || fail "the transfer function report did not close"
[ "$(programmings)" = 7 ] || fail "a report programmed the DSP"
choose_exit "$window"
wait_for_exit "$pid" 30 || fail "the program did not end"
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"

[ "$(ops | head -n 1)" = VX_Initialize ] || fail "VX_Initialize is not first"
[ "$(ops | tail -n 1)" = VX_Close ] || fail "VX_Close is not last"
[ "$(ops | grep -cx VX_Close)" = 1 ] || fail "VX_Close not called exactly once"
[ "$(programmings)" = 7 ] || fail "programmed $(programmings) times, expected 7"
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

# The Linux program, on our library for Linux with the same data file and
# the same slider moves, shows these texts. The Windows message box holds
# its text as given; a report box shows a line for each CR, and copied it
# ends each line with CR LF, as Windows' clipboard does.
(cd "$folder" &&
  QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" \
    RUDEVOVED_SOCKET=/nonexistent/zirovivizur-test/dsp.socket \
    LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" \
    "$linux_report_texts" "$work/linux" "left 1 End" "left 2 Up" "left 2 Up") ||
  fail "the Linux program's texts could not be had"
grep -qF $'\rErrordB = X 0.00\r2.00dB = X 1.26\r' "$work/linux/1" ||
  fail "the Linux report does not show left band 1 muted and band 2 at +2 dB"
for report in 1 3; do
  perl -0777 -pe 's/\r/\r\n/g' "$work/linux/$report" >"$work/linux/$report.copied"
done
# Whether files $1 (Windows) and $2 (Linux) are the same bytes; if not,
# shows both around the first difference.
same_text() {
  local difference
  difference=$(cmp "$1" "$2" 2>&1) && return 0
  echo "$difference" >&2
  local byte
  byte=$(sed -n 's/.* byte \([0-9]*\).*/\1/p' <<<"$difference")
  for file in "$1" "$2"; do
    od -c -j $((byte > 32 ? byte - 32 : 0)) -N 64 "$file" >&2
  done
  return 1
}
same_text "$work/windows/1" "$work/linux/1.copied" ||
  fail "the equalizer report differs from the Linux program's"
same_text "$work/windows/2" "$work/linux/2" || fail "the value count differs from the Linux program's"
same_text "$work/windows/3" "$work/linux/3.copied" ||
  fail "the transfer function report differs from the Linux program's"
[ ! -e "$work/linux/4" ] || fail "the Linux program showed more boxes than the Windows one"
echo "the Windows program passed"
