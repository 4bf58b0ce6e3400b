#!/usr/bin/env bash
# Started from a folder whose name is Latin-1 bytes ("caf\xE9"), the program
# hands VX_Initialize the path with the bytes the system gave, under a
# Latin-1 locale (where the name is text the locale writes) and under a UTF-8
# one (where the byte decodes to nothing). The locales are compiled into a
# private folder.
set -euo pipefail
source "$(dirname "$0")/fault_lib.sh"
locale=$3

export LOCPATH=$work/locales
mkdir "$LOCPATH"
charmap=${locale#*.}
localedef -i "${locale%%.*}" -f "$charmap" "$LOCPATH/$locale" >/dev/null 2>&1 ||
  fail "localedef $locale"
[ "$(LC_ALL=$locale locale charmap)" = "$charmap" ] || fail "the locale $locale is not in use"

folder="$work/caf"$'\xe9'
mkdir "$folder"
cd "$folder"
LC_ALL=$locale RUDEVOVED_TRACE="$trace" "$program" 2>>"$errors" &
pid=$!
window=$(wait_for_window "Coravel Equalizer") || fail "the window did not appear"
wait_for_programmings 1
exit_and_check

expected="$work/caf\\xE9/Sample100_Wavelet.OUT"
given=$(grep -m1 $'\tVX_Initialize\t' "$trace" | cut -f3)
[ "$given" = "$expected" ] || fail "VX_Initialize was given \"$given\", not \"$expected\""
echo "Latin-1 folder under $locale: $given"
