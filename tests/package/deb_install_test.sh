#!/usr/bin/env bash
# Builds the Debian package, installs it with apt-get, starts the installed
# program on a virtual display in a folder without a data file, chooses
# "Exit", checks the library trace, then removes the package and checks that
# none of its files are left. Changes the system's packages: needs root.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
source scripts/virtual-display.sh

if [ "$(id -u)" -ne 0 ]; then
  echo "package install test skipped: it installs and removes a package, run it as root"
  exit 0
fi

cmake --preset release >/dev/null
cmake --build --preset release
cpack --preset deb -B "$root/build/package" >/dev/null
deb=$(ls "$root"/build/package/zirovivizur_*.deb | head -n 1)
echo "built $deb"
dpkg-deb --field "$deb" Depends

work=$(mktemp -d)
board_pid=
cleanup() {
  [ -n "$board_pid" ] && kill -KILL "$board_pid" 2>/dev/null
  stop_virtual_display
  apt-get remove -y -qq --purge zirovivizur >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The package holds what an install of the release build puts in place.
cmake --install build/release --prefix "$work/stage/usr" >/dev/null
installed=$(cd "$work/stage" && find . ! -type d | sed 's/^\.//' | sort)
packaged=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's/^\.//' | sort)
[ "$installed" = "$packaged" ] || fail "package and install differ: $(diff <(echo "$installed") <(echo "$packaged"))"

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
files=$(dpkg -L zirovivizur)
program=/usr/bin/ZiroviVizur
[ -x "$program" ] || fail "$program not installed"
if ldd "$program" | grep -q 'libRUDEVOVED.*not found'; then fail "installed program cannot find its library"; fi
board=/usr/bin/zirovivizur-dsp
unit=/usr/lib/systemd/user/zirovivizur-dsp.service
[ -x "$board" ] || fail "$board not installed"
bash tests/board/verify_unit.sh "$unit" >/dev/null || fail "systemd-analyze does not accept $unit"

# Starts the installed program with the environment given, checks that the
# process mapped `library`, and ends it through "Exit".
run_installed() {
  local library=$1
  shift
  env "$@" "$program" &
  pid=$!
  window=$(wait_for_window "Coravel Equalizer")
  grep -q "$library" "/proc/$pid/maps" || fail "$library not loaded"
  choose_exit "$window"
  wait_for_exit "$pid"
  [ "$EXIT_STATUS" = 0 ] || fail "installed program ended with status $EXIT_STATUS"
}

start_virtual_display
cd "$work"
run_installed /usr/lib/zirovivizur/libRUDEVOVED.so RUDEVOVED_TRACE="$work/trace.log"
ops=$(cut -f2 "$work/trace.log")
[ "$(head -n 1 <<<"$ops")" = VX_Initialize ] || fail "trace does not start with VX_Initialize"
[ "$(tail -n 1 <<<"$ops")" = VX_Close ] || fail "trace does not end with VX_Close"

# The installed board, in a session without a sound server: it says so once
# and serves the installed program's library, which forwards to it.
mkdir -m 0700 "$work/runtime"
XDG_RUNTIME_DIR="$work/runtime" XDG_STATE_HOME="$work/state" "$board" 2>"$work/board.log" &
board_pid=$!
for _ in $(seq 100); do [ -S "$work/runtime/zirovivizur/dsp.socket" ] && break; sleep 0.1; done
run_installed /usr/lib/zirovivizur/libRUDEVOVED.so XDG_RUNTIME_DIR="$work/runtime"
grep -qx 'session 0' "$work/state/zirovivizur/dsp-state" || fail "the program's session did not reach the board"
kill -TERM "$board_pid"
wait "$board_pid" || fail "the board ended with status $?"
board_pid=
[ "$(grep -c 'no PipeWire' "$work/board.log")" = 1 ] || fail "the board did not say once that it has no sound"

# LD_LIBRARY_PATH puts another library of that name first, as it would the
# maker's; a copy of ours stands in for it.
mkdir "$work/maker"
cp -L /usr/lib/zirovivizur/libRUDEVOVED.so.1 "$work/maker/"
run_installed "$work/maker/libRUDEVOVED.so.1" LD_LIBRARY_PATH="$work/maker"

apt-get remove -y -qq --purge zirovivizur >/dev/null
while read -r file; do
  [ -d "$file" ] && continue
  [ -e "$file" ] && fail "$file left behind after removal"
done <<<"$files"
[ -e /usr/lib/zirovivizur ] && fail "/usr/lib/zirovivizur left behind"
[ -e /usr/share/zirovivizur ] && fail "/usr/share/zirovivizur left behind"
echo "package installs, runs and removes cleanly"
