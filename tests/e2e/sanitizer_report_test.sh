#!/usr/bin/env bash
# The fault tests run the sanitizer build of the program, and their end check
# fails when the sanitizers report: a block leaked or undefined behaviour met
# ($3) as the program ends, injected by a preloaded library ($4), turns an
# otherwise clean run into a failure.
set -euo pipefail
source "$(dirname "$0")/fault_lib.sh"
fault=$3
injector=$4

asan=$(ldd "$program" | awk '/libasan/ { print $3 }')
[ -n "$asan" ] || fail "$program is not built with AddressSanitizer"
[ -n "$(ldd "$program" | awk '/libubsan/ { print $3 }')" ] ||
  fail "$program is not built with UndefinedBehaviorSanitizer"

# The sanitizer runtime must come first among the preloaded libraries.
program_env=("LD_PRELOAD=$asan $injector" "ZV_FAULT_AT_EXIT=$fault")
start_program
focus_left_band_1
expect_still_programs
choose_exit "$window"
wait_for_exit "$pid" 30 || fail "the program did not end"
pid=

if message=$(check_clean_end 2>&1); then
  fail "the end check passed although the program ended with a $fault report"
fi
echo "the end check failed as it should:"
head -n 1 <<<"$message"
case $fault in
  leak) grep -q 'ERROR: LeakSanitizer' "$errors" || fail "no LeakSanitizer report" ;;
  undefined) grep -q 'runtime error: signed integer overflow' "$errors" || fail "no UBSan report" ;;
esac
echo "sanitizer report ($fault): passed"
