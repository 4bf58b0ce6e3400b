#!/usr/bin/env bash
# The window as an operator without a mouse, or with a screen reader, meets it
# on a real display. One case per run, named by $3:
#   focus-mark     the focused slider shows it: screenshots with left band 1
#                  and with left band 2 focused differ around those two only
#   middle-click   a middle click into a slider's track moves it by one step
#   enter-button   Return on the focused "DLL Version" shows the version box
#   screen-reader  over AT-SPI, left band 1 is a slider whose value is its
#                  gain in dB: 60 after Home, 57 after three Downs, -21 after End
#   report-lines   "Read Tx Function" with a muted band shows every line of the
#                  report on one line of the box (read over AT-SPI)
set -euo pipefail
source "$2/tests/e2e/fault_lib.sh"
source "$root/tests/e2e/accessibility_bus.sh"
case=$3
trap 'stop_accessibility_bus; cleanup_fault_test' EXIT

readonly WORD_UP_ONE=3F8F9E4D WORD_DOWN_ONE=3F642905
readonly BOX_TITLE=Zirovivizur
reader() { /usr/bin/python3 "$root/tests/e2e/atspi_reader.py" "$@"; }

# Rows of the client area start below the menu bar, which takes the rest of
# the window's height.
client_top() {
  local height
  height=$(xdotool getwindowgeometry --shell "$window" | sed -n 's/^HEIGHT=//p')
  echo $((height - 392))
}

# The window's pixels around left band $2 (its slider spans columns
# 20 + 23 (k - 1) to 16 more, rows 73 to 242) from screenshot $1.
around_left_band() {
  local left=$((20 + 23 * ($2 - 1) - 3)) top=$(($(client_top) + 73 - 3))
  convert "$1" -crop "23x176+$left+$top" +repage "$1.band$2.png"
  echo "$1.band$2.png"
}

differing_pixels() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

case $case in
  focus-mark)
    start_program
    focus_left_band_1
    sleep 0.5
    import -window "$window" "$work/band1.png"
    send_keys "$window" Tab
    sleep 0.5
    import -window "$window" "$work/band2.png"
    for k in 1 2 3; do
      changed[k]=$(differing_pixels "$(around_left_band "$work/band1.png" $k)" \
        "$(around_left_band "$work/band2.png" $k)")
    done
    echo "pixels that changed around left bands 1, 2, 3: ${changed[1]}, ${changed[2]}, ${changed[3]}"
    [ "${changed[1]}" -gt 0 ] || fail "no change around left band 1 when it lost the focus"
    [ "${changed[2]}" -gt 0 ] || fail "no change around left band 2 when it took the focus"
    [ "${changed[3]}" = 0 ] || fail "left band 3, never focused, changed"
    exit_and_check
    ;;

  middle-click)
    start_program
    wait_for_programmings 1
    # Row 30 of a slider at 0 dB lies in the track above the thumb, 30 rows
    # from its bottom in the track below it.
    top=$(client_top)
    xdotool mousemove --window "$window" 28 $((top + 73 + 30)) click 2
    wait_for_programmings 2
    xdotool mousemove --window "$window" 51 $((top + 242 - 30)) click 2
    wait_for_programmings 3
    sleep 0.5
    [ "$(programmings)" = 3 ] || fail "two clicks programmed $(($(programmings) - 1)) times"
    [ "$(last_word 17)" = "$WORD_UP_ONE" ] || fail "left band 1 got $(last_word 17), not +1 dB"
    [ "$(last_word 18)" = "$WORD_DOWN_ONE" ] || fail "left band 2 got $(last_word 18), not -1 dB"
    exit_and_check
    ;;

  enter-button)
    start_program
    send_keys "$window" Return
    box=$(wait_for_exact_window "$BOX_TITLE" 10) || fail "Return showed no box"
    close_box "$box"
    [ "$(ops | grep -cx VX_DLLVer)" = 1 ] || fail "VX_DLLVer came $(ops | grep -cx VX_DLLVer) times"
    exit_and_check
    ;;

  screen-reader)
    start_accessibility_bus "$work"
    start_program
    focus_left_band_1
    for step in "Home:60" "Down Down Down:57" "End:-21"; do
      keys=${step%%:*}
      # shellcheck disable=SC2086 # the keys are separate words
      send_keys "$window" $keys
      sleep 0.5
      heard=$(reader slider "Left band 1, 750 Hz") || fail "the reader found no left band 1"
      echo "after $keys: $heard"
      [ "$heard" = "slider ${step#*:}" ] || fail "after $keys the reader heard \"$heard\""
    done
    exit_and_check
    ;;

  report-lines)
    start_accessibility_bus "$work"
    start_program
    focus_left_band_1
    # Mute left band 1; three Shift+Tabs back, past "All Equal" and
    # "PreProgrammed", reach "Read Tx Function".
    send_keys "$window" End shift+Tab shift+Tab shift+Tab space
    box=$(wait_for_exact_window "$BOX_TITLE" 20) || fail "no count box"
    close_box "$box"
    box=$(wait_for_exact_window "$BOX_TITLE" 20) || fail "no report box"
    heard=$(reader report "$BOX_TITLE") || fail "the report box shows no lines, or wraps them: $heard"
    echo "$heard"
    # A muted band's figures need three digits before the point.
    grep -qE -- '-[0-9]{3}\.[0-9]{2}dB' <<<"$heard" || fail "no three-digit dB figure in the report"
    close_box "$box"
    exit_and_check
    ;;

  *)
    echo "unknown case $case" >&2
    exit 2
    ;;
esac
echo "$case passed"
