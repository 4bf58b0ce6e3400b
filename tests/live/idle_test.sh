#!/usr/bin/env bash
# Idle means asleep: with nothing playing and its nodes suspended, no
# thread of the board wakes (their voluntary context switches stay put) and
# it uses at most one clock tick of processor time in 20 s. (A minute
# would show no more: a thread that wakes shows within seconds.)
set -euo pipefail
root=$1
board=$2
source "$root/tests/live/board_test.sh"

suspended() {
  pw-dump | jq -e '[.[] | select(.type == "PipeWire:Interface:Node"
    and (.info.props["node.name"] | startswith("coravel_equalizer")))] as $ours
    | ($ours | length) == 2 and all($ours[]; .info.state == "suspended")' >/dev/null
}
ticks() { awk '{ print $14 + $15 }' "/proc/$board_pid/stat"; }
# "name switches" for each thread of the board.
wakeups() {
  for task in /proc/"$board_pid"/task/*; do
    echo "$(cat "$task/comm") $(awk '/^voluntary_ctxt_switches/ { print $2 }' "$task/status")"
  done
}

start_sound_session "$work/session" || fail "the sound session did not start"
start_board
for _ in $(seq 300); do suspended && break; sleep 0.1; done
suspended || fail "the board's nodes were not suspended"
# Every thread settles (the design thread stops watching after a second).
sleep 3

ticks_before=$(ticks)
wakeups >"$work/before.txt"
sleep 20
ticks_after=$(ticks)
wakeups >"$work/after.txt"
woken=$(paste -d' ' "$work/before.txt" "$work/after.txt" | awk '$4 != $2 { print $1 ": " $4 - $2 " wake-ups" }')
echo "idle for 20 s: $((ticks_after - ticks_before)) ticks of $(getconf CLK_TCK)/s"
[ -z "$woken" ] || fail "threads woke while idle: $(tr '\n' ' ' <<<"$woken")"
[ $((ticks_after - ticks_before)) -le 1 ] || fail "idle cost $((ticks_after - ticks_before)) clock ticks"
stop_board
echo "idle test passed"
