#!/usr/bin/env bash
# A thousand idle clients, the board under the usual descriptor limit (1024):
# the board does not spin beside them, a sine then played through it reaches
# the output with few more gaps than after they have gone, and a client
# programming it meanwhile is answered. The clients come before the first
# sound, for which the board starts its equalizing with resources of its
# own: it has to find them left over.
set -euo pipefail
root=$1
board=$2
probe=$3
source "$root/tests/live/board_test.sh"
clients=$work/clients.txt

start_sound_session "$work/session" || fail "the sound session did not start"
socket="$XDG_RUNTIME_DIR/zirovivizur/dsp.socket"
"$probe" sine "$work/sine.wav" 6 48000
(
  ulimit -n 1024
  exec "$board"
) 2>>"$work/board.log" &
board_pid=$!
wait_for_default coravel_equalizer 20 || fail "the board did not take the default output"

# Plays the sine through the board while a client programs it with every
# band at 0 dB; sets `missing` and `heard` to the milliseconds of silence a
# recorder of the output heard, and of sound from its start to its end. $1
# names the run.
play_sine() {
  local player answers slowest silence
  start_recording test_output "$work/rec.wav" || fail "$1: the recorder of the output was never linked to it"
  pw-play --target coravel_equalizer "$work/sine.wav" &
  player=$!
  sleep 1
  # A reply later than 2 s makes the client give up.
  "$probe" answers 4 flat >"$work/answers.txt" ||
    fail "$1: the board stopped answering: $(tail -n 1 "$work/answers.txt")"
  answers=$(tail -n 1 "$work/answers.txt")
  slowest=$(sed -E 's/slowest ([0-9.]+) ms.*/\1/' <<<"$answers")
  awk -v s="$slowest" 'BEGIN { exit !(s < 1000) }' || fail "$1: a client waited $slowest ms for the board"
  wait "$player" || fail "$1: pw-play could not play"
  # What the player wrote last is still on its way through the graph.
  sleep 1
  stop_recording
  silence=$("$probe" silence "$work/rec.wav") || fail "$1: the sine did not reach the output"
  echo "$1: $answers; at the output: $silence"
  read -r missing heard < <(sed -E 's/silence ([0-9]+) ms of ([0-9]+) ms/\1 \2/' <<<"$silence")
}

/usr/bin/python3 "$root/tests/live/idle_clients.py" "$socket" 1000 >"$clients" &
clients_pid=$!
for _ in $(seq 600); do grep -q '^connected' "$clients" && break; sleep 0.1; done
grep -q '^connected 1000$' "$clients" || fail "1000 clients could not connect: $(cat "$clients")"
kill -0 "$board_pid" 2>/dev/null || fail "the board is gone"
echo "1000 idle clients; the board holds $(find "/proc/$board_pid/fd" -mindepth 1 | wc -l) descriptors"
# Beside them, with nothing playing, the board sleeps; a spinning one takes a
# whole core, 3 s of ticks in 3 s. (The bound only tells a spin apart;
# bench/board/board_connections.sh has the figure.)
ticks() {
  local stat
  stat=$(cat "/proc/$board_pid/stat" 2>/dev/null) || fail "the board is gone"
  sed -E 's/.*\) //' <<<"$stat" | awk '{ print $12 + $13 }'
}
sleep 1
before=$(ticks)
sleep 3
after=$(ticks)
used=$((after - before))
echo "beside them, nothing playing: $used ticks of $(getconf CLK_TCK)/s in 3 s"
[ "$used" -le $((3 * $(getconf CLK_TCK) / 10)) ] || fail "the board used $used ticks in 3 s beside idle clients"

play_sine "1000 idle clients"
beside=$missing
# Its first sound starts the board's equalizing, which may take a moment.
[ "$heard" -ge 4000 ] || fail "only $heard ms of the 6 s sine reached the output"

# The same without the clients (after them: the board's first sound must
# meet the table they left it), for the dropouts of the board and the
# machine alone, which the clients may not add much to.
kill "$clients_pid"
wait "$clients_pid" 2>/dev/null || true
sleep 1
play_sine "no clients"
[ "$beside" -le $((missing + 200)) ] ||
  fail "$beside ms of the sine went missing beside the clients, $missing ms without them"
kill -0 "$board_pid" 2>/dev/null || fail "the board is gone"
kill -TERM "$board_pid"
wait "$board_pid" || fail "the board ended with status $?"
board_pid=
echo "idle connections test passed"
