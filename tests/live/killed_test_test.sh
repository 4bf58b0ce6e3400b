#!/usr/bin/env bash
# A test killed outright, as ctest kills one at its timeout (SIGKILL to the
# test's shell, no trap run), leaves none of the servers it started behind:
# the sound session's bus, PipeWire and WirePlumber, the accessibility bus
# with its launcher, and the virtual display all end with it.
set -euo pipefail
root=$1

work=$(mktemp -d)
# Everything the killed shell starts inherits this word in its environment.
mark=killed-test-$$-$RANDOM

# "pid name" of every process that carries the mark.
marked() {
  local environ pid
  for environ in $(grep -lsxz "ZV_KILLED_TEST_MARK=$mark" /proc/[0-9]*/environ); do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    echo "$pid $(cat "/proc/$pid/comm" 2>/dev/null)"
  done
  return 0
}
cleanup() {
  local pid name
  while read -r pid name; do kill -KILL "$pid" 2>/dev/null || true; done < <(marked)
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

mkfifo "$work/never"
ZV_KILLED_TEST_MARK=$mark bash -c '
  set -euo pipefail
  source "$1/tests/live/sound_session.sh"
  source "$1/tests/e2e/accessibility_bus.sh"
  source "$1/scripts/virtual-display.sh"
  start_sound_session "$2/sound"
  start_accessibility_bus "$2/accessibility"
  dbus-send --session --dest=org.freedesktop.DBus --print-reply /org/freedesktop/DBus \
    org.freedesktop.DBus.GetId >/dev/null
  start_virtual_display
  touch "$2/ready"
  read -r _ <>"$2/never"  # waits for ever, as a hung test does, in the shell itself
' killed "$root" "$work" >"$work/killed.log" 2>&1 &
killed=$!

for _ in $(seq 600); do
  [ -e "$work/ready" ] && break
  kill -0 "$killed" 2>/dev/null || fail "the sessions did not start: $(cat "$work/killed.log")"
  sleep 0.1
done
[ -e "$work/ready" ] || fail "the sessions did not start within 60 s"
before=$(marked)
for server in dbus-daemon pipewire wireplumber at-spi-bus-laun Xvfb; do
  grep -q " $server\$" <<<"$before" || fail "no $server running before the kill: $before"
done

kill -KILL "$killed"
wait "$killed" 2>/dev/null || true
for _ in $(seq 20); do
  [ -z "$(marked)" ] && break
  sleep 0.5
done
left=$(marked)
[ -z "$left" ] || fail "left running 10 s after the test was killed: $(tr '\n' ' ' <<<"$left")"
echo "killed outright, the test left nothing running of: $(awk '{ print $2 }' <<<"$before" | sort -u | tr '\n' ' ')"
