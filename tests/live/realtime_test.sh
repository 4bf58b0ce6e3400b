#!/usr/bin/env bash
# The board's audio thread runs with the scheduling PipeWire's own player
# gets on this system (real-time where the system allows it), so a busy
# machine does not starve the sound more through the board than without it.
set -euo pipefail
root=$1
board=$2
probe=$3
source "$root/tests/live/board_test.sh"
player=

# "policy priority" of the most urgent thread of process $1 (SCHED_OTHER is
# 0, SCHED_FIFO 1, SCHED_RR 2): the data thread, where PipeWire raises it.
data_thread_scheduling() {
  local task
  for task in /proc/"$1"/task/*; do
    sed -E 's/.*\) //' "$task/stat" 2>/dev/null | awk '{ print $39, $38 }'
  done | sort -k1,1n -k2,2n | tail -n 1 | grep .
}

start_sound_session "$work/session" || fail "the sound session did not start"
"$probe" noise "$work/noise.wav" 8 48000
start_board
pw-play --target coravel_equalizer "$work/noise.wav" &
player=$!
# Both play once the board has passed sound on.
sleep 2
ours=$(data_thread_scheduling "$board_pid") || fail "no threads of the board"
theirs=$(data_thread_scheduling "$player") || fail "pw-play is gone"
echo "data thread scheduling (policy priority): board $ours, pw-play $theirs"
[ "${ours%% *}" = "${theirs%% *}" ] || fail "the board's data thread runs with policy ${ours%% *}, pw-play's with ${theirs%% *}"
# It says so when, and only when, it runs without.
sleep 1.5
if [ "${ours%% *}" = 0 ]; then
  grep -q "no real-time priority" "$work/board.log" || fail "the board did not say it runs without real-time priority"
elif grep -q "no real-time priority" "$work/board.log"; then
  fail "the board says it has no real-time priority, yet its data thread has policy ${ours%% *}"
fi
stop_board
echo "real-time test passed"
