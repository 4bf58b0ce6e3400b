# Shared steps of the fault tests: the real program in a fresh work folder on
# a virtual display, with the library trace and its error output kept, and the
# checks every fault test ends with. Sourced with the program and the source
# root as $1 and $2 of the test script.

program=$1
root=$2
source "$root/scripts/virtual-display.sh"
source "$root/tests/e2e/trace_counts.sh"

# Run outside ctest too: Qt's and fontconfig's own allocations are no leaks of
# ours, anything else LeakSanitizer finds is.
: "${LSAN_OPTIONS:=suppressions=$root/tests/lsan.supp:print_suppressions=0}"
: "${UBSAN_OPTIONS:=print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS UBSAN_OPTIONS

work=$(mktemp -d)
trace="$work/trace.log"
errors="$work/errors.log"
# With ZV_E2E_TRACE_DIR set, each run leaves its trace there, named after the
# test and its arguments, so that the traces of two builds can be compared.
trace_name=$(basename "$0" .sh)
for argument in "${@:3}"; do trace_name+="_$(basename "$argument")"; done
trap 'cleanup_fault_test' EXIT
cleanup_fault_test() {
  if [ -n "${ZV_E2E_TRACE_DIR:-}" ] && [ -e "$trace" ]; then
    mkdir -p "$ZV_E2E_TRACE_DIR" && cp "$trace" "$ZV_E2E_TRACE_DIR/$trace_name.log"
  fi
  [ -n "${pid:-}" ] && kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null
  stop_virtual_display
  cd /
  [ -n "${mount_point:-}" ] && umount -l "$mount_point"
  rm -rf "$work"
}
start_virtual_display

# The gain words of slider positions the tests use.
readonly WORD_UNITY=3F800000 WORD_MUTE=00000000 WORD_TOP=447A0000

fail() {
  echo "FAIL: $*" >&2
  if [ -s "$trace" ]; then
    echo "--- last trace lines:" >&2
    tail -n 20 "$trace" | cut -c1-120 >&2
  fi
  if [ -s "$errors" ]; then
    echo "--- program's error output:" >&2
    tail -n 40 "$errors" >&2
  fi
  exit 1
}

# Starts the program (or $1) in the work folder, with the variables of the
# array program_env added to its environment, and waits for its window. Sets
# pid and window.
program_env=()
start_program() {
  local binary=${1:-$program}
  cd "$work"
  env RUDEVOVED_TRACE="$trace" "${program_env[@]}" "$binary" 2>>"$errors" &
  pid=$!
  window=$(wait_for_window "Coravel Equalizer") || fail "the window did not appear"
}

ops() { [ -e "$trace" ] && cut -f2 "$trace"; }

# Word $1 (1..32: right bands 1-16, then left bands 1-16) of the last words
# handed to the DSP.
last_word() {
  grep $'\tVX_PutIntArray\t' "$trace" | tail -n 1 | cut -f4 | cut -d' ' -f"$1"
}

# Focus starts on "DLL Version"; nine Tabs reach left band 1 (word 17).
focus_left_band_1() { send_keys "$window" Tab Tab Tab Tab Tab Tab Tab Tab Tab; }

# Sends key $1 to the focused slider, left band 1, and checks that it
# programmed the DSP exactly once, with word 17 = $2.
expect_one_programming() {
  local key=$1 word=$2 before
  before=$(programmings)
  send_keys "$window" "$key"
  wait_for_programmings $((before + 1))
  sleep 0.3
  [ "$(programmings)" = $((before + 1)) ] || fail "$key programmed $(($(programmings) - before)) times"
  [ "$(last_word 17)" = "$word" ] || fail "$key gave left band 1 the word $(last_word 17), not $word"
  grep -q $'\tVX_DSPFuncTx\t100\t128$' <(tail -n 1 "$trace") || fail "$key: no code 100 after the words"
}

# The program still answers: one more move of left band 1 (focused) programs
# once; Home takes it to the top, or End to Mute when it is there already.
expect_still_programs() {
  if [ "$(last_word 17)" = "$WORD_TOP" ]; then
    expect_one_programming End "$WORD_MUTE"
  else
    expect_one_programming Home "$WORD_TOP"
  fi
}

# No sanitizer report in the program's error output.
check_no_sanitizer_report() {
  if grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: UndefinedBehaviorSanitizer' "$errors"; then
    fail "the sanitizers reported an error"
  fi
}

# The program ended with status 0, VX_Close was its last library call and
# came once, and the sanitizers reported nothing.
check_clean_end() {
  [ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
  check_no_sanitizer_report
  [ "$(ops | head -n 1)" = VX_Initialize ] || fail "VX_Initialize is not the first call"
  [ "$(ops | tail -n 1)" = VX_Close ] || fail "VX_Close is not the last call"
  [ "$(ops | grep -cx VX_Close)" = 1 ] || fail "VX_Close came $(ops | grep -cx VX_Close) times"
}

# "Exit" from the menu, then the end checks.
exit_and_check() {
  choose_exit "$window"
  wait_for_exit "$pid" 30 || fail "the program did not end"
  pid=
  check_clean_end
}
