# A private Wine for the Windows build's tests: its own prefix (32-bit, in a
# folder of its own) on its own virtual X display, so no test sees the
# user's Wine or desktop. Sourced; start_wine_session exports DISPLAY,
# WINEPREFIX and WINEARCH, stop_wine_session ends the prefix's processes and
# removes it. Wine asks to install Mono and Gecko into a new prefix; the
# program needs neither, so both are turned off.
#
# Wine's own services (services.exe, winedevice.exe, plugplay.exe,
# svchost.exe) start with the first Windows program that needs them, inherit
# that program's standard output and error, and stay as long as the server
# does. Started by a test, they would hold its output pipe open after it
# ended, and ctest, waiting for the pipe to close, would count a passed test
# as hung. So the session starts them itself, writing nowhere, and keeps
# them while the tests run: no test starts them again.
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/virtual-display.sh"

start_wine_session() {
  start_virtual_display || return 1
  WINE_SESSION_PREFIX=$(mktemp -d)
  export WINEPREFIX=$WINE_SESSION_PREFIX WINEARCH=win32 WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  # The server keeps the services as long as it runs: Wine ends them only
  # when its server goes, five minutes after the last program ended (far
  # longer than any pause between two tests), so a server whose shell was
  # killed outright, with no trap run, goes by itself.
  wineserver --persistent=300 </dev/null >/dev/null 2>&1 ||
    { echo "wineserver failed" >&2; return 1; }
  wineboot --init </dev/null >/dev/null 2>&1 || { echo "wineboot failed" >&2; return 1; }
  wine_session_services_running || { echo "Wine's services did not start" >&2; return 1; }
}

# Whether the session's services.exe runs (with its output sent nowhere).
wine_session_services_running() {
  local pid
  for pid in $(pgrep -f 'system32\\services\.exe'); do
    [ "$(tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -x "WINEPREFIX=$WINEPREFIX")" ] &&
      return 0
  done
  return 1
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
