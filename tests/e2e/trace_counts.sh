# How often the real program programmed the DSP, read from its library trace
# $trace, and a wait for more. Sourced by the end-to-end tests, which bring
# their own fail().

programmings() { grep -c $'\tVX_DSPFuncTx\t100\t' "$trace" || true; }

# Waits up to $2 seconds (default 30) until the DSP has been programmed $1 times.
wait_for_programmings() {
  local count=$1 seconds=${2:-30}
  for _ in $(seq $((seconds * 10))); do
    [ "$(programmings)" -ge "$count" ] && return 0
    sleep 0.1
  done
  fail "the DSP was programmed $(programmings) times, expected $count"
}
