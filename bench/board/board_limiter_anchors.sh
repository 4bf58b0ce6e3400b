#!/usr/bin/env bash
# How clean the board's limiter is beside two limiters a Linux user would
# pick, on the same signals through the same PipeWire graph: LSP's limiter
# (lsp-plugins-lv2) and x42's digital peak limiter (x42-plugins), each hosted
# by filter-chain behind a gain stage (filter-chain's convolver on a single
# impulse, which PipeWire 0.3.65 has where later ones have a gain plugin)
# that drives it as far as the board's curve drives the board's limiter, with its ceiling at -0.1 dBFS and its
# other controls as shipped.
#
# The rows: a -6 dBFS sine at 100 Hz driven 6 and 12 dB over the ceiling,
# at 1125 Hz 6, 20 and 40 dB over (the board: the tone's band raised by that
# much and 6 dB more, every other band at 0 dB), and 16 tones at the band
# centres, each at -60 dBFS, with every band at +60 dB. Each is recorded at
# the output device and measured by sound_probe distortion over its steady
# whole seconds: THD+N, and how far the tones stand above everything else.
#
# Usage: bench/board/board_limiter_anchors.sh [SECONDS]   (default 4 s a row)
# Needs lsp-plugins-lv2 and x42-plugins (Debian packages; it says so when
# they are missing). A limiter whose output peaks above the ceiling is shown
# as "not limiting": x42's dpl does so in PipeWire 0.3.65's filter-chain,
# which leaves its atom ports (its control and notify) unconnected; it then
# passes the sound as it came. Builds the bench preset first. Figures go to
# docs/performance.md.
set -euo pipefail
seconds=${1:-4}
lsp=/usr/lib/lv2/lsp-plugins.lv2
dpl=/usr/lib/lv2/dpl.lv2
if [ ! -d "$lsp" ] || [ ! -d "$dpl" ]; then
  echo "needs LSP's and x42's limiters: apt-get install lsp-plugins-lv2 x42-plugins" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
source "$here/board_session.sh"
source "$here/board_cost_kinds.sh"
pw-metadata -n settings 0 clock.force-rate 48000 >/dev/null
probe="$bin/sound_probe"
ceiling_db=-0.1
ceiling=$(awk -v d=$ceiling_db 'BEGIN { printf "%.6f", 10 ^ (d / 20) }')
centres=$(seq 375 750 11625 | tr '\n' ' ')

# name, tone level in dBFS, board gain in dB of the tone's band (or "all"
# for every band), tones
rows=(
  "100 Hz, 6 dB over|-6|1 12|100"
  "100 Hz, 12 dB over|-6|1 18|100"
  "1125 Hz, 6 dB over|-6|2 12|1125"
  "1125 Hz, 20 dB over|-6|2 26|1125"
  "1125 Hz, 40 dB over|-6|2 46|1125"
  "16 tones, every band +60 dB|-60|all 60|$centres"
)

# A filter-chain sink named anchor_$1: a gain of $2 dB on each channel, then
# the LV2 limiter of URI $3 with the controls $4, ports named by $5 (in and
# out, left then right).
start_anchor() {
  local name=anchor_$1 gain=$2 uri=$3 controls=$4 ports=($5)
  local mult
  mult=$(awk -v d="$gain" 'BEGIN { printf "%.9g", 10 ^ (d / 20) }')
  run_filter_chain "$name" "Anchor $1" "
    nodes = [
      { type = builtin name = left label = convolver config = { filename = \"/dirac\" gain = $mult } }
      { type = builtin name = right label = convolver config = { filename = \"/dirac\" gain = $mult } }
      { type = lv2 name = limiter plugin = \"$uri\" control = { $controls } }
    ]
    links = [
      { output = \"left:Out\" input = \"limiter:${ports[0]}\" }
      { output = \"right:Out\" input = \"limiter:${ports[2]}\" }
    ]
    inputs = [ \"left:In\" \"right:In\" ]
    outputs = [ \"limiter:${ports[1]}\" \"limiter:${ports[3]}\" ]"
}

# The board with the row's curve.
start_limited_board() {
  local band=$1 gain=$2 curve=()
  if [ "$band" = all ]; then
    for b in $(seq 16); do curve+=(right "$b" "$gain" left "$b" "$gain"); done
  else
    curve=(right "$band" "$gain" left "$band" "$gain")
  fi
  "$bin/zirovivizur-dsp" --keep-default 2>>"$work/board.log" &
  process=$!
  pids+=("$process")
  target=coravel_equalizer
  wait_for_node_quietly coravel_equalizer 20 || { echo "the board did not start" >&2; exit 1; }
  "$probe" program "${curve[@]}"
}

# Plays $1 into $target and prints what the output device got, measured
# for the tones $2....
measure() {
  local sound=$1 recorder
  shift
  pw-record --format f32 -P '{ stream.capture.sink=true }' --target test_output "$work/out.wav" &
  recorder=$!
  sleep 0.5
  pw-play --target "$target" "$sound"
  sleep 0.3
  kill -INT "$recorder"
  wait "$recorder" 2>/dev/null || true
  echo "$("$probe" distortion "$work/out.wav" "$@" |
    sed -E 's/thd\+n (.*) %, tones (.*) dB above the rest/\1 \2/')" \
    "$("$probe" peaks "$work/out.wav" | sed -E 's/peak (.*) dBFS, .*/\1/')"
}

echo "limiters at -0.1 dBFS, 48 kHz, $seconds s a row, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "each: THD+N, how far the tones stand above the rest, the output's peak"
printf '%-28s %28s %28s %28s\n' "signal" "board" "LSP limiter" "x42 dpl"
for row in "${rows[@]}"; do
  IFS='|' read -r name level curve tones <<<"$row"
  read -r band gain <<<"$curve"
  # shellcheck disable=SC2086
  "$probe" tones "$work/in.wav" "$((seconds + 1))" 48000 "$level" $tones
  line=$(printf '%-28s' "$name")
  for kind in board lsp x42; do
    case $kind in
      board) start_limited_board "$band" "$gain" ;;
      lsp) start_anchor lsp "$gain" "http://lsp-plug.in/plugins/lv2/limiter_stereo" \
        "\"th\" = $ceiling \"boost\" = 0" "in_l out_l in_r out_r" ;;
      x42) start_anchor x42 "$gain" "http://gareus.org/oss/lv2/dpl#stereo" \
        "\"threshold\" = $ceiling_db" "inL outL inR outR" ;;
    esac
    sleep 1
    # shellcheck disable=SC2086
    read -r thd above peak < <(measure "$work/in.wav" $tones)
    # A limiter that let the sound through above its ceiling did not limit:
    # its THD+N is no figure of its sound when limiting.
    if awk -v p="$peak" -v c=$ceiling_db 'BEGIN { exit !(p > c + 0.05) }'; then
      line+=$(printf ' %-22s %7s dBFS' "not limiting" "$peak")
    else
      line+=$(printf ' %8s %% %6s dB %7s dBFS' "$thd" "$above" "$peak")
    fi
    stop "$process"
    wait_for_node_gone "$target"
  done
  echo "$line"
done
