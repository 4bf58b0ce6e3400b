#!/usr/bin/env bash
# The manual pages as man shows them, and the board's command line they
# describe: every page formats without a warning (as lintian formats them);
# every option the board's --help lists is described in zirovivizur-dsp(1);
# every variable the library and the board read is in the ENVIRONMENT of
# the page that needs it; --version names the release; a wrong argument is
# named on stderr and ends with status 2.
#
# Usage: manual_pages_test.sh SOURCE_DIR BOARD_PROGRAM VERSION
set -euo pipefail
source_dir=$1
board=$2
version=$3
pages=$source_dir/packaging
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for page in ZiroviVizur.1 zirovivizur-dsp.1 zirovivizur-tray.1; do
  # Formatted as lintian formats it: every warning of man and groff counts.
  LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z "$pages/$page" 2>"$work/warnings" >/dev/null
  if [ -s "$work/warnings" ]; then fail "$page: $(cat "$work/warnings")"; fi
  # As a reader sees it, without bold and underlining.
  LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat man -l "$pages/$page" 2>/dev/null | col -bx >"$work/$page.txt"
  [ -s "$work/$page.txt" ] || fail "$page renders empty"
done

# One section of a rendered page: from its heading to the next one.
section() { awk -v name="$2" '/^[A-Z]/ { inside = ($0 == name) } inside' "$1"; }

options=$("$board" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
[ -n "$options" ] || fail "zirovivizur-dsp --help lists no option"
board_options=$(section "$work/zirovivizur-dsp.1.txt" OPTIONS)
for option in $options; do
  grep -qE -- "^ *(-[a-zA-Z], )?$option( |$)" <<<"$board_options" || fail "zirovivizur-dsp(1) does not describe $option"
done

# The variables read by the library (which the program loads) and the board.
variables() {
  for file; do [ -f "$source_dir/dspsim/$file" ] || return 1; done
  grep -rhoE 'getenv\("[A-Z_]+"\)' "${@/#/$source_dir/dspsim/}" | sed -E 's/getenv\("(.*)"\)/\1/' | sort -u
}
program_environment=$(section "$work/ZiroviVizur.1.txt" ENVIRONMENT)
library_variables=$(variables library/trace_writer.cpp protocol/board_socket.cpp) || fail "no library source to read variables from"
for variable in $library_variables LD_LIBRARY_PATH; do
  grep -q "^ *$variable$" <<<"$program_environment" || fail "ZiroviVizur(1) does not describe $variable"
done
board_environment=$(section "$work/zirovivizur-dsp.1.txt" ENVIRONMENT)
board_variables=$(variables protocol/board_socket.cpp board/board_state_file.cpp) || fail "no board source to read variables from"
for variable in $board_variables; do
  [ "$variable" = HOME ] && continue # the page names ~ instead
  grep -q "^ *$variable$" <<<"$board_environment" || fail "zirovivizur-dsp(1) does not describe $variable"
done
section "$work/ZiroviVizur.1.txt" "SEE ALSO" | grep -q 'zirovivizur-dsp(1)' ||
  fail "ZiroviVizur(1) does not refer to zirovivizur-dsp(1)"

[ "$("$board" --version)" = "zirovivizur-dsp $version" ] || fail "--version says '$("$board" --version)'"

# Arguments the board refuses, and the text its refusal must hold.
while IFS='|' read -r arguments named; do
  status=0
  # shellcheck disable=SC2086 # the arguments are split on purpose
  "$board" $arguments >"$work/out" 2>"$work/err" || status=$?
  [ "$status" = 2 ] || fail "'$arguments' ended with status $status, not 2"
  grep -qF -- "$named" "$work/err" || fail "'$arguments' did not say $named: $(cat "$work/err")"
  if [ -s "$work/out" ]; then fail "'$arguments' wrote to stdout"; fi
done <<'CASES'
--bogus|unknown option '--bogus'
--keep-default -x|unknown option '-x'
--phase|option '--phase' needs a mode
--phase fast|option '--phase' takes linear or minimum, not 'fast'
--phase Linear|not 'Linear'
CASES

[ "$failures" = 0 ] || exit 1
echo "manual pages format cleanly and describe the board's options"
