#!/usr/bin/env bash
# The tray icon as a desktop sees it, on the private session bus of a sound
# session with a StatusNotifierWatcher of the test's own: the item
# registers and says plainly that no board runs; it finds the board once it
# starts, follows a bypass made from the command line (tooltip and icon),
# and its menu's Bypass (matched: at the curve's loudness) and phase change
# the board; the board stopped, it says so again; its Quit ends it.
set -euo pipefail
root=$1
board=$2
tray=$3
source "$root/tests/live/board_test.sh"
source "$root/scripts/virtual-display.sh"
trap 'stop_virtual_display; stop_board_test' EXIT

sni() { /usr/bin/python3 "$root/tests/tray/status_notifier.py" "$@"; }
fail_tray() {
  [ -s "$work/tray.log" ] && tail -n 20 "$work/tray.log" >&2
  fail "$@"
}

# Waits up to $2 seconds for the shell condition $1; true when it held. The
# deadline is far beyond what the tray is meant to take.
wait_until() {
  local deadline=$(($(date +%s) + $2))
  while [ "$(date +%s)" -lt "$deadline" ]; do
    eval "$1" && return 0
    sleep 0.1
  done
  return 1
}
tooltip() { sni get "$item" ToolTip; }
tooltip_is() { [[ "$(tooltip)" == $1 ]]; }

start_sound_session "$work/session" || fail "the sound session did not start"
start_virtual_display || fail "no virtual display"
sni watcher "$work/items" &
wait_until 'grep -qx ready "$work/items" 2>/dev/null' 10 || fail "the watcher did not start"

QT_QPA_PLATFORM=xcb "$tray" 2>"$work/tray.log" &
tray_pid=$!
wait_until '[ "$(wc -l <"$work/items")" -ge 2 ]' 30 || fail_tray "the tray item never registered"
item=$(sed -n 2p "$work/items")
echo "item: $item"
[ "$(sni get "$item" Status)" = Active ] || fail_tray "status: $(sni get "$item" Status)"
wait_until 'tooltip_is "Equalizer board: not running, *"' 10 ||
  fail_tray "no board, the tooltip says: $(tooltip)"
[ "$(sni menu "$item" Bypass)" = "enabled=0 checked=0" ] ||
  fail_tray "no board, Bypass is $(sni menu "$item" Bypass)"
no_board_icon=$(sni get "$item" IconPixmap)
[ -n "$no_board_icon" ] || fail_tray "the item has no picture"

start_board
wait_until 'tooltip_is "Equalizer board: nothing plays (in the path to Test output)"' 30 ||
  fail_tray "the tray did not find the board: $(tooltip)"
playing_icon=$(sni get "$item" IconPixmap)
[ "$playing_icon" != "$no_board_icon" ] || fail_tray "in the path, the icon is the one of no board"
[ "$(sni menu "$item" Bypass)" = "enabled=1 checked=0" ] ||
  fail_tray "Bypass is $(sni menu "$item" Bypass)"

"$board" bypass on >/dev/null
wait_until 'tooltip_is "* (bypassed)"' 10 || fail_tray "bypassed, the tooltip says: $(tooltip)"
bypassed_icon=$(sni get "$item" IconPixmap)
[ "$bypassed_icon" != "$playing_icon" ] && [ "$bypassed_icon" != "$no_board_icon" ] ||
  fail_tray "bypassed, the icon did not change"
[ "$(sni menu "$item" Bypass)" = "enabled=1 checked=1" ] ||
  fail_tray "bypassed, Bypass is $(sni menu "$item" Bypass)"

sni click "$item" Bypass
wait_until '[ "$("$board" status --json | jq .bypass)" = false ]' 10 ||
  fail_tray "the menu's Bypass did not end the bypass"
wait_until '[ "$(sni menu "$item" Bypass)" = "enabled=1 checked=0" ]' 10 ||
  fail_tray "after the menu's Bypass: $(sni menu "$item" Bypass)"
[ "$(sni get "$item" IconPixmap)" = "$playing_icon" ] || fail_tray "the icon stayed bypassed"
sni click "$item" Bypass
wait_until '[ "$("$board" status --json | jq .bypass)" = true ]' 10 ||
  fail_tray "the menu's Bypass did not bypass the board"
# The tray's Bypass is the A/B at the curve's loudness.
[ "$("$board" status --json | jq '.bypass_matched_db != null')" = true ] ||
  fail_tray "the menu's Bypass is not the matched one: $("$board" status --json | jq -c .)"

sni click "$item" "Minimum Phase"
wait_until '[ "$("$board" status --json | jq -r .phase)" = minimum ]' 10 ||
  fail_tray "the menu did not set minimum phase"
wait_until '[ "$(sni menu "$item" "Minimum Phase")" = "enabled=1 checked=1" ]' 10 ||
  fail_tray "minimum phase is not checked"
[ "$(sni menu "$item" "Linear Phase")" = "enabled=1 checked=0" ] ||
  fail_tray "linear phase is still checked"

stop_board
wait_until 'tooltip_is "Equalizer board: not running, *"' 10 ||
  fail_tray "the board stopped, the tooltip says: $(tooltip)"
[ "$(sni get "$item" IconPixmap)" = "$no_board_icon" ] || fail_tray "the board stopped, the icon stayed"

sni click "$item" Quit
wait "$tray_pid" || fail_tray "the tray ended with status $? on Quit"
echo "tray test passed"
