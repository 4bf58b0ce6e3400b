#!/usr/bin/env bash
# The real program under other locales, its texts read through its
# accessibility tree: under a German locale, which writes a decimal comma,
# the sampling-rate caption and the "Read Equalizer Values" report are the
# same, byte for byte, as under C; under every locale the status line joins
# hours, minutes and seconds with ":". The locales are compiled into a
# private folder; the session bus, with its accessibility bus, is the test's
# own.
set -euo pipefail
program=$1
root=$2
source "$root/scripts/virtual-display.sh"
source "$root/tests/e2e/accessibility_bus.sh"

work=$(mktemp -d)
trap 'stop_virtual_display; stop_accessibility_bus; rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

export LOCPATH=$work/locales
mkdir "$LOCPATH"
for name in de_DE ko_KR fr_CA; do
  localedef -i "$name" -f UTF-8 "$LOCPATH/$name.UTF-8" >/dev/null 2>&1 || fail "localedef $name"
done
[ "$(LC_ALL=de_DE.UTF-8 locale decimal_point)" = , ] || fail "the German locale has no decimal comma"

start_accessibility_bus "$work"
start_virtual_display
cd "$work"

# Runs the program under locale $1 and leaves its texts in $work/$1/.
read_texts() {
  local locale=$1 window pid
  mkdir "$work/$locale"
  LC_ALL=$locale QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" &
  pid=$!
  window=$(wait_for_window "Coravel Equalizer")
  /usr/bin/python3 "$root/tests/e2e/atspi_reader.py" texts "$pid" "$work/$locale" || fail "texts under $locale"
  choose_exit "$window"
  wait_for_exit "$pid"
  [ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS under $locale"
}

locales=(C de_DE.UTF-8 ko_KR.UTF-8 fr_CA.UTF-8)
for locale in "${locales[@]}"; do read_texts "$locale"; done

for locale in C de_DE.UTF-8; do
  caption=$(cat "$work/$locale/caption.txt")
  [ "$caption" = "Sampling Rate:    24000 Hz" ] || fail "caption under $locale: \"$caption\""
done
grep -q '0\.00dB = X 1\.00' "$work/C/report.txt" || fail "report under C: $(cat "$work/C/report.txt")"
cmp -s "$work/C/report.txt" "$work/de_DE.UTF-8/report.txt" ||
  fail "report under de_DE differs from C: $(cat "$work/de_DE.UTF-8/report.txt")"
for locale in "${locales[@]}"; do
  status=$(cat "$work/$locale/status.txt")
  [[ "$status" =~ ^DSP\ Programmed\.\.\.[0-9]{2}:[0-9]{2}:[0-9]{2}$ ]] ||
    fail "status line under $locale: \"$status\""
done
echo "texts under C, de_DE, ko_KR and fr_CA as they should be"
