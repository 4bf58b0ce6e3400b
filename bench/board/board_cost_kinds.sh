# Sourced by the board's cost benchmarks, after board_session.sh: starts the
# kinds of process they compare (the board, filter-chain's convolver on the
# board's taps, a passthrough filter-chain) and reads what they cost. Expects
# `$work/taps.wav` (board_tool taps) for the convolver.

# Nanoseconds the process $1 has run, all its threads together.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ sum += $1 } END { printf "%.0f\n", sum }'; }

# Stops process $1 and waits for it.
stop() {
  kill -TERM "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

wait_for_node_gone() {
  for _ in $(seq 100); do has_node "$1" || return 0; sleep 0.1; done
}

# A stereo filter-chain sink of node name $1 and description $2 whose
# filter.graph is $3, in a pipewire process of its own (as a user runs one
# from its own configuration file); returns once the sink is in the graph.
# Sets process and target, and adds the process to pids.
run_filter_chain() {
  local name=$1
  cat >"$work/$name.conf" <<CONF
context.spa-libs = { audio.convert.* = audioconvert/libspa-audioconvert support.* = support/libspa-support }
context.modules = [
  { name = libpipewire-module-rt flags = [ ifexists nofail ] }
  { name = libpipewire-module-protocol-native }
  { name = libpipewire-module-client-node }
  { name = libpipewire-module-adapter }
  { name = libpipewire-module-filter-chain
    args = {
      node.description = "$2"
      audio.channels = 2
      audio.position = [ FL FR ]
      filter.graph = { $3 }
      capture.props = { node.name = $name media.class = Audio/Sink }
      playback.props = { node.name = $name.output node.passive = true }
    }
  }
]
CONF
  pipewire -c "$work/$name.conf" >>"$work/$name.log" 2>&1 &
  process=$!
  pids+=("$process")
  target=$name
  wait_for_node_quietly "$name" 20 || {
    echo "the filter-chain $2 did not start:" >&2
    tail -5 "$work/$name.log" >&2
    exit 1
  }
}

# A filter-chain of two nodes of the builtin plugin's $1 (with config $2)
# as a sink named reference_$3.
start_filter_chain() {
  local label=$1 config=$2
  run_filter_chain "reference_$3" "Reference $3" "
    nodes = [
      { type = builtin name = left label = $label config = { ${config//CHANNEL/0} } }
      { type = builtin name = right label = $label config = { ${config//CHANNEL/1} } }
    ]
    inputs = [ \"left:In\" \"right:In\" ]
    outputs = [ \"left:Out\" \"right:Out\" ]"
}

# The board in phase mode $1 (default linear), programmed with the preset.
start_board() {
  "$bin/zirovivizur-dsp" --keep-default --phase "${1:-linear}" 2>>"$work/board.log" &
  process=$!
  pids+=("$process")
  target=coravel_equalizer
  wait_for_node_quietly coravel_equalizer 20 || { echo "the board did not start" >&2; exit 1; }
  "$bin/board_tool" program preset
}

# Late cycles of the nodes whose names start with $2 in the profiler log
# of folder $1: cycles in which one of them had been woken ("triggered" or
# "awake") but had not finished when the driver began the next cycle. (A node
# never woken in a cycle waited for a late node upstream: not its own fault.)
late_cycles() {
  local folder=$1 prefix=$2 columns
  # Timing3.plot names each follower: "log" using 8+8i title "name/id"; its
  # status is three columns on.
  columns=$(grep -o '"[^"]*" using [0-9]* title "[^"]*"' "$folder/Timing3.plot" 2>/dev/null |
    awk -v p="$prefix" '{ t = $5; gsub(/"/, "", t); sub(/\/[0-9]*$/, "", t)
      if (index(t, p) == 1) printf "%d ", $3 + 3 }')
  [ -n "$columns" ] || { echo 0; return; }
  awk -F'\t' -v cols="$columns" '
    BEGIN { n = split(cols, c, " ") }
    { late = 0; for (i = 1; i <= n; i++) if ($(c[i]) == 1 || $(c[i]) == 2) late = 1; total += late }
    END { print total + 0 }' "$folder/profiler.log"
}

# Starts a process of kind $1 (board, convolver or passthrough); sets
# `process` and `target` (the sink to play into).
start_kind() {
  case $1 in
    board) start_board ;;
    convolver) start_filter_chain convolver "filename = \"$work/taps.wav\" channel = CHANNEL" convolver ;;
    passthrough) start_filter_chain copy "" passthrough ;;
  esac
}

# The median of a list of numbers separated by spaces, for the summaries'
# awk programs.
awk_median='
  function median(list,   n, a, i, j, x) {
    n = split(list, a, " ")
    for (i = 2; i <= n; i++) { x = a[i]; for (j = i - 1; j >= 1 && a[j] > x; j--) a[j + 1] = a[j]; a[j + 1] = x }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }'

# Per quantum, from the windows in file $1 (lines "kind quantum percent
# late", windows of $2 seconds): the medians of each kind, the board's ratio
# to the convolver and the late cycles per minute.
summarize() {
  awk -v t="$2" "$awk_median"'
    { cpu[$1, $2] = cpu[$1, $2] " " $3; late[$1, $2] += $4; windows[$1, $2]++
      if (!($2 in seen)) { seen[$2] = 1; order[++nq] = $2 } }
    END {
      printf "%-8s %-28s %-28s %-10s %s\n", "quantum", "board % of a core (late/min)",
        "convolver % (late/min)", "ratio", "passthrough %"
      for (i = 1; i <= nq; i++) { q = order[i]
        b = median(cpu["board", q]); c = median(cpu["convolver", q]); p = median(cpu["passthrough", q])
        bl = late["board", q] * 60 / (t * windows["board", q])
        cl = late["convolver", q] * 60 / (t * windows["convolver", q])
        printf "%-8d %6.3f (%5.1f)%15s %6.3f (%5.1f)%15s %-10.2f %.3f\n", q, b, bl, "", c, cl, "",
          (c > 0 ? b / c : 0), p } }' "$1"
}

# Per quantum, from the lines "ratio: quantum board/convolver" in file $1
# (one a window, taken together): the median ratio and every window's.
summarize_ratios() {
  awk "$awk_median"'
    /^ratio: / { ratios[$2] = ratios[$2] " " $3; if (!($2 in seen)) { seen[$2] = 1; order[++nq] = $2 } }
    END { for (i = 1; i <= nq; i++) { q = order[i]
      printf "quantum %d: board / convolver per window, median %.2f (%s)\n", q, median(ratios[q]), substr(ratios[q], 2) } }' "$1"
}
