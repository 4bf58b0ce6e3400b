#!/usr/bin/env bash
# The board says whether it is in the sound's path: nothing plays while
# nothing does; with noise playing, in the path with one stream, its level
# out as measured in (+6 dB with +6 dB on every band); bypassed when so;
# and a watcher is answered as the state changes, not once a block, nor
# while nothing changes.
set -euo pipefail
root=$1
board=$2
probe=$3
source "$root/tests/live/board_test.sh"
source "$root/tests/live/path_wait.sh"

start_sound_session "$work/session" || fail "the sound session did not start"
"$probe" noise "$work/noise.wav" 6 48000
start_board
wait_for_path '.state == "nothing_plays" and .output.name == "test_output"' 20 ||
  fail "not 'nothing plays' before anything plays: $("$board" status | head -1)"
first_line=$("$board" status | head -1)
[ "$first_line" = "nothing plays (in the path to Test output)" ] || fail "status says: $first_line"

python3 "$root/tests/live/watch_path.py" "$XDG_RUNTIME_DIR/zirovivizur/dsp.socket" \
  >"$work/watch.log" &
watcher=$!

play_on "$work/noise.wav"
wait_for_path "$(playing_to test_output) and .state == \"in_path\"" 30 ||
  fail "not in the path while noise plays: $("$board" status | head -1)"
sleep 1.5
path=$("$board" status --json | jq .path)
line=$("$board" status | head -1)
[[ "$line" =~ ^"in the path: 1 stream playing, out -"[0-9]+" dBFS to Test output"$ ]] ||
  fail "status says: $line"
# Flat, what goes out is what comes in.
jq -e '(.out.peak_dbfs - .in.peak_dbfs | fabs) < 0.5 and (.out.rms_dbfs - .in.rms_dbfs | fabs) < 0.5
  and .in.rms_dbfs > -33 and .in.rms_dbfs < -27' <<<"$path" >/dev/null ||
  fail "flat, the levels in and out differ: $path"
"$board" set $(for b in $(seq 16); do echo "R$b=+6 L$b=+6"; done) || fail "set failed"
wait_for_path '(.out.rms_dbfs - .in.rms_dbfs - 6 | fabs) < 0.5' 20 ||
  fail "+6 dB on every band: $("$board" status --json | jq -c .path)"
"$board" bypass on >/dev/null
wait_for_path '(.text | endswith("(bypassed)")) and (.out.rms_dbfs - .in.rms_dbfs | fabs) < 0.5' 20 ||
  fail "bypassed: $("$board" status --json | jq -c .path)"
echo "playing: $("$board" status | head -1)"

# Steady noise for a few seconds: at most one answer a second, for the
# level, beside the changes made.
answers_before=$(wc -l <"$work/watch.log")
steady_start=$(date +%s.%N)
sleep 3
answers=$(($(wc -l <"$work/watch.log") - answers_before))
steady=$(seconds_since "$steady_start")
awk -v n="$answers" -v s="$steady" 'BEGIN { exit !(n <= s + 1) }' ||
  fail "$answers answers to the watcher in $steady s of steady noise"
echo "watcher: $answers answers in $steady s of steady noise"

stop_playing
wait_for_path '.state == "nothing_plays"' 30 || fail "still playing: $("$board" status | head -1)"
# Once the graph has suspended the board, nothing more is said.
for _ in $(seq 300); do
  [ "$("$board" status --json | jq -r .path.cycles)" = false ] && break
  sleep 0.1
done
sleep 7
quiet_before=$(wc -l <"$work/watch.log")
sleep 3
[ "$(wc -l <"$work/watch.log")" -eq "$quiet_before" ] ||
  fail "the watcher was answered while nothing changed: $(tail -n 3 "$work/watch.log")"
grep -q ' streams=1 cycles=1 ' "$work/watch.log" || fail "the watcher never heard sound play"
tail -n 1 "$work/watch.log" | grep -q ' streams=0 cycles=0 ' ||
  fail "the watcher's last word is not silence: $(tail -n 1 "$work/watch.log")"
kill "$watcher"
wait "$watcher" || true
stop_board
echo "path status test passed"
