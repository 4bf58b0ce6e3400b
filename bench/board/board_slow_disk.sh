#!/usr/bin/env bash
# The board on a slow disk: every fsync and fdatasync made DELAY ms slower
# (tests/support/tools/slow_fsync.cpp, preloaded), MOVES slider moves at 10
# a second, each timed from its words sent to its programming answered; then
# SIGTERM, and the state file must hold the last move's gains. No sound
# server: the disk alone is measured.
#
#   bench/board/board_slow_disk.sh [DELAY_MS] [MOVES]     (500, 20)
set -euo pipefail
delay=${1:-500}
moves=${2:-20}
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
cmake --preset bench >/dev/null
cmake --build --preset bench --target zirovivizur-dsp board_tool slow_fsync >/dev/null
bin="$root/build/release-bench/bin"

work=$(mktemp -d)
board_pid=
cleanup() {
  [ -n "$board_pid" ] && kill -KILL "$board_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 0700 "$work/runtime"
export RUDEVOVED_SOCKET="$work/runtime/dsp.socket" XDG_RUNTIME_DIR="$work/runtime"
export XDG_STATE_HOME="$work/state" PIPEWIRE_RUNTIME_DIR="$work/runtime"
unset PIPEWIRE_REMOTE

LD_PRELOAD="$bin/libslow_fsync.so" ZV_FSYNC_DELAY_MS=$delay "$bin/zirovivizur-dsp" --keep-default \
  2>"$work/board.log" &
board_pid=$!
for _ in $(seq 100); do [ -S "$RUDEVOVED_SOCKET" ] && break; sleep 0.1; done
if grep -q "cannot be preloaded" "$work/board.log"; then
  cat "$work/board.log" >&2
  exit 1
fi
echo "fsync slowed by $delay ms; $moves moves at 10 a second"
"$bin/board_tool" answers "$moves" | tee "$work/answers.txt"
last=$(sed -n 's/.*last word \([0-9A-F]*\)$/\1/p' "$work/answers.txt")

stopping=$(date +%s%N)
kill -TERM "$board_pid"
wait "$board_pid"
board_pid=
echo "stopped $(( ($(date +%s%N) - stopping) / 1000000 )) ms after SIGTERM"
saved=$(awk '$1 == "gains" { print $2 }' "$XDG_STATE_HOME/zirovivizur/dsp-state")
if [ "$saved" = "$last" ]; then
  echo "state on disk after SIGTERM: right band 1 $saved, the last move's"
else
  echo "state on disk after SIGTERM: right band 1 $saved, not the last move's $last" >&2
  exit 1
fi
