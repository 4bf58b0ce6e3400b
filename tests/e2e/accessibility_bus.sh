# A private session bus with the AT-SPI accessibility bus on it, for tests
# that read the program as a screen reader does. Sourced; needs Debian's
# dbus-daemon and at-spi2-core. The bus dies with the shell that started it
# even when that shell is killed outright (a test's timeout runs no trap):
# setpriv --pdeathsig has the kernel kill it, and the accessibility bus
# launcher it started ends with it.

# Starts the session bus and the accessibility bus launcher, with a runtime
# folder of their own under $1, and exports what the program and the reader
# need to find them.
start_accessibility_bus() {
  local runtime=$1/runtime
  mkdir -m 0700 -p "$runtime"
  export XDG_RUNTIME_DIR=$runtime
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$runtime/bus
  setpriv --pdeathsig KILL dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" \
    --nofork --nopidfile &
  SESSION_BUS_PID=$!
  for _ in $(seq 100); do
    dbus-send --session --dest=org.freedesktop.DBus --print-reply /org/freedesktop/DBus \
      org.freedesktop.DBus.GetId >/dev/null 2>&1 && break
    sleep 0.1
  done
  # The program looks for the accessibility bus once, when it starts: the
  # launcher has to run by then. Asking for its address starts it.
  dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null
  A11Y_LAUNCHER_PID=$(dbus-send --session --dest=org.freedesktop.DBus --print-reply \
    /org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID string:org.a11y.Bus |
    awk '/uint32/ { print $2 }')
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

# The launcher takes its accessibility bus and registry with it.
stop_accessibility_bus() {
  [ -n "${A11Y_LAUNCHER_PID:-}" ] && kill "$A11Y_LAUNCHER_PID" 2>/dev/null
  [ -n "${SESSION_BUS_PID:-}" ] && kill "$SESSION_BUS_PID" 2>/dev/null
  A11Y_LAUNCHER_PID=
  SESSION_BUS_PID=
}
