# Sourced by the board's benchmarks: builds the board and its tools with the
# bench preset, starts a private sound session (bus, PipeWire, WirePlumber, a
# null sink) at a quantum of 256 and stops it, and whatever was added to
# `pids`, on exit. Sets `root`, `bin` and `work`.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
cmake --preset bench >/dev/null
cmake --build --preset bench --target zirovivizur-dsp board_tool sound_probe >/dev/null
bin="$root/build/release-bench/bin"
source "$root/tests/live/sound_session.sh"

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  stop_sound_session
  rm -rf "$work"
}
trap cleanup EXIT
start_sound_session "$work/session"
export RUDEVOVED_SOCKET="$XDG_RUNTIME_DIR/zirovivizur/dsp.socket"
pw-metadata -n settings 0 clock.force-quantum 256 >/dev/null
