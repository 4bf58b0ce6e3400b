#!/usr/bin/env bash
# The window under a window manager (Openbox): maximising enlarges it while
# every control keeps its place and size at the top left, so the designed
# area's picture is the same pixel for pixel; restored, the window has its
# designed size again; a request for another size is refused, the window
# goes back to its designed size.
set -euo pipefail
source "$(dirname "$0")/fault_lib.sh"

openbox --sm-disable >/dev/null 2>&1 &
window_manager=$!
trap 'kill "$window_manager" 2>/dev/null; cleanup_fault_test' EXIT
for _ in $(seq 100); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done
wmctrl -m >/dev/null 2>&1 || fail "Openbox did not start"

# Width and height of the window $window.
size() { xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p'; }

# Waits until the window's size is, or with "not" is not, $1 (up to 10 s),
# and one moment more, so that it stays there.
wait_for_size() {
  local want=$1 negate=${2:-}
  for _ in $(seq 100); do
    if [ -z "$negate" ] && [ "$(size)" = "$want" ]; then break; fi
    if [ -n "$negate" ] && [ "$(size)" != "$want" ]; then break; fi
    sleep 0.1
  done
  sleep 1
}

start_program
wait_for_programmings 1
designed=$(size)
sleep 1
import -window "$window" "$work/designed.png"

wmctrl -i -r "$window" -b add,maximized_vert,maximized_horz
wait_for_size "$designed" not
maximised=$(size)
[ "$maximised" != "$designed" ] || fail "maximising left the window at $designed"
read -r width height < <(echo "$designed" | tr x ' ')
read -r big_width big_height < <(echo "$maximised" | tr x ' ')
[ "$big_width" -gt "$width" ] && [ "$big_height" -gt "$height" ] ||
  fail "maximised to $maximised, not larger than $designed"
import -window "$window" "$work/maximised.png"
convert "$work/maximised.png" -crop "${designed}+0+0" +repage "$work/maximised_corner.png"
differing=$(compare -metric AE "$work/designed.png" "$work/maximised_corner.png" null: 2>&1) || true
[ "$differing" = 0 ] || fail "maximised, $differing pixels of the designed area changed"
# Below the designed area nothing but the window's face.
colours=$(convert "$work/maximised.png" -crop "${big_width}x$((big_height - height))+0+$height" \
  +repage -unique-colors txt:- | grep -vc '^#' || true)
[ "$colours" = 1 ] || fail "below the designed area $colours colours, not the face alone"

wmctrl -i -r "$window" -b remove,maximized_vert,maximized_horz
wait_for_size "$designed"
[ "$(size)" = "$designed" ] || fail "restored to $(size), not $designed"

xdotool windowsize "$window" $((width + 200)) $((height + 100))
wait_for_size "$designed"
[ "$(size)" = "$designed" ] || fail "resized to $(size); the designed size is $designed"

expect_still_programs_after_focus() { focus_left_band_1; expect_still_programs; }
expect_still_programs_after_focus
exit_and_check
echo "maximised from $designed to $maximised: the designed area unchanged"
