#!/usr/bin/env bash
# Runs the README's own install and package commands as they stand, from the
# repository's root: installs into /usr/local (removed again at once), builds
# the Debian package where the README says and installs it. Checks the
# package with lintian and the licence it declares, starts the installed
# program on a virtual display in a folder without a data file, chooses
# "Exit", checks the library trace, then removes the package and checks that
# none of its files are left. Changes the system's packages: needs root, and
# without it ends with 77, which ctest reports as skipped.
#
# It removes only what it installed itself. When the package is installed
# before it starts, or any of our files are in /usr/local, they belong to
# someone who uses them (an enabled board service, say): it leaves them as
# they are and ends with 77, saying why.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
source scripts/virtual-display.sh
# Where the README installs; another folder only for the test of this test.
local_root=${ZV_LOCAL_ROOT:-/usr/local}

skip() {
  echo "package install test skipped: $*"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "it installs and removes a package, run it as root"
if dpkg-query -W -f='${Status}' zirovivizur 2>/dev/null | grep -qv '^unknown ok not-installed$'; then
  skip "the package zirovivizur is on this system ($(dpkg-query -W -f='${Status} ${Version}' zirovivizur)); remove it first to run this test"
fi
# Every file of ours has "zirovivizur" in its path.
ours=$(find "$local_root" -ipath '*zirovivizur*' -print -quit 2>/dev/null || true)
[ -z "$ours" ] || skip "$ours and maybe more of our files are installed in $local_root; remove them first to run this test"

# The commands of the fenced block that follows "<!-- commands: NAME -->".
readme_commands() {
  awk -v marker="<!-- commands: $1 -->" '
    $0 == marker { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }' README.md
}

work=$(mktemp -d)
board_pid=
installed_package=
cleanup() {
  [ -n "$board_pid" ] && kill -KILL "$board_pid" 2>/dev/null
  stop_virtual_display
  if [ -n "$installed_package" ]; then
    apt-get remove -y -qq --purge zirovivizur >/dev/null 2>&1 || true
  fi
  remove_local_install
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Takes away what the README's install into /usr/local put in place: the
# files it lists in its manifest, then the folders that were not there before.
local_manifest=$root/build/release/install_manifest.txt
remove_local_install() {
  [ -f "$work/local_folders.txt" ] || return 0
  [ -f "$local_manifest" ] && xargs -r -d '\n' rm -f <"$local_manifest"
  { find /usr/local -depth -type d | grep -vxF -f "$work/local_folders.txt" || true; } |
    xargs -r -d '\n' rmdir --ignore-fail-on-non-empty
  rm -f "$work/local_folders.txt"
}

install_commands=$(readme_commands install)
package_commands=$(readme_commands package)
[ -n "$install_commands" ] || fail "README.md has no install commands"
[ -n "$package_commands" ] || fail "README.md has no package commands"
deb=$(grep -o '\./build/package/[^ ]*\.deb' <<<"$package_commands" | head -n 1)
[ -n "$deb" ] || fail "the README's package commands install no build/package/*.deb"

echo "== README install commands"
echo "$install_commands"
rm -f "$local_manifest"
find /usr/local -type d >"$work/local_folders.txt"
bash -euo pipefail -c "$install_commands" >/dev/null
[ -x /usr/local/bin/ZiroviVizur ] || fail "the README's install put no /usr/local/bin/ZiroviVizur"
if ldd /usr/local/bin/ZiroviVizur | grep -q 'libRUDEVOVED.*not found'; then
  fail "the program installed into /usr/local cannot find its library"
fi
remove_local_install

echo "== README package commands"
echo "$package_commands"
rm -rf build/package
# Answers apt-get's questions, should it have any, as a person would.
printf 'APT::Get::Assume-Yes "true";\n' >"$work/apt.conf"
installed_package=1
APT_CONFIG=$work/apt.conf DEBIAN_FRONTEND=noninteractive \
  bash -euo pipefail -c "$package_commands" >/dev/null </dev/null
[ -f "$deb" ] || fail "$deb not built where the README says"
echo "built $deb"
dpkg-deb --field "$deb" Depends
dpkg-query -W -f='${Status}' zirovivizur | grep -q 'install ok installed' ||
  fail "the README's commands did not install the package"

# lintian finds no error and no warning.
command -v lintian >/dev/null || fail "lintian is not installed (scripts/install-packages installs it)"
lintian_report=$(lintian "$deb" 2>/dev/null) || true
echo "$lintian_report"
if grep -q '^E:' <<<"$lintian_report"; then fail "lintian reports errors"; fi
if grep -q '^W:' <<<"$lintian_report"; then fail "lintian reports warnings"; fi

# One licence everywhere: GPL-3.0-or-later.
cmp -s LICENSE /usr/share/common-licenses/GPL-3 || fail "LICENSE is not the GPL 3 text"
grep -qx '  <project_license>GPL-3.0-or-later</project_license>' \
  /usr/share/metainfo/com.coravel.zirovivizur.metainfo.xml || fail "AppStream project_license"
copyright=/usr/share/doc/zirovivizur/copyright
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "$copyright is not machine-readable"
grep -qx 'License: GPL-3+' "$copyright" || fail "$copyright names another licence"
grep -q 'GPL-3.0-or-later' README.md || fail "README.md has no licence line"

# The package holds what an install of the release build puts in place.
cmake --install build/release --prefix "$work/stage/usr" >/dev/null
installed=$(cd "$work/stage" && find . ! -type d | sed 's/^\.//' | sort)
packaged=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's/^\.//' | sort)
[ "$installed" = "$packaged" ] || fail "package and install differ: $(diff <(echo "$installed") <(echo "$packaged"))"

files=$(dpkg -L zirovivizur)
program=/usr/bin/ZiroviVizur
[ -x "$program" ] || fail "$program not installed"
if ldd "$program" | grep -q 'libRUDEVOVED.*not found'; then fail "installed program cannot find its library"; fi
board=/usr/bin/zirovivizur-dsp
unit=/usr/lib/systemd/user/zirovivizur-dsp.service
[ -x "$board" ] || fail "$board not installed"
bash tests/live/verify_unit.sh "$unit" >/dev/null || fail "systemd-analyze does not accept $unit"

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
# Its commands run the installed control tool, which asks the board.
status=$(XDG_RUNTIME_DIR="$work/runtime" "$board" status --json) ||
  fail "the installed board's status command failed"
grep -q '"bypass":false' <<<"$status" || fail "the installed board's status said: $status"
kill -TERM "$board_pid"
wait "$board_pid" || fail "the board ended with status $?"
board_pid=
# Written behind the answers, and whole on disk once the board has stopped.
grep -qx 'session 0' "$work/state/zirovivizur/dsp-state" || fail "the program's session did not reach the board"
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
[ -e /usr/libexec/zirovivizur ] && fail "/usr/libexec/zirovivizur left behind"
[ -e /usr/share/zirovivizur ] && fail "/usr/share/zirovivizur left behind"
echo "package installs, runs and removes cleanly"
