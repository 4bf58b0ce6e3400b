# A private Wine for the Windows build's tests: its own prefix (32-bit, in a
# folder of its own) on its own virtual X display, so no test sees the
# user's Wine or desktop. Sourced; start_wine_session exports DISPLAY,
# WINEPREFIX and WINEARCH, stop_wine_session ends the prefix's processes and
# removes it. Wine asks to install Mono and Gecko into a new prefix; the
# program needs neither, so both are turned off.
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/virtual-display.sh"

start_wine_session() {
  start_virtual_display || return 1
  WINE_SESSION_PREFIX=$(mktemp -d)
  export WINEPREFIX=$WINE_SESSION_PREFIX WINEARCH=win32 WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  # The first start makes the prefix; a server that stays while the tests
  # run spares every program its start-up.
  wineboot --init >/dev/null 2>&1 || { echo "wineboot failed" >&2; return 1; }
  wineserver --wait
  wineserver --persistent=300
}

stop_wine_session() {
  if [ -n "${WINE_SESSION_PREFIX:-}" ]; then
    wineserver --kill 2>/dev/null || true
    wineserver --wait 2>/dev/null || true
    rm -rf "$WINE_SESSION_PREFIX"
    WINE_SESSION_PREFIX=
  fi
  stop_virtual_display
}
