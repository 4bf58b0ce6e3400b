# A private session bus with the AT-SPI accessibility bus on it, for tests
# that read the program as a screen reader does. Sourced; needs Debian's
# dbus-daemon and at-spi2-core.

# Starts the session bus and the accessibility bus launcher, with a runtime
# folder of their own under $1, and exports what the program and the reader
# need to find them.
start_accessibility_bus() {
  local runtime=$1/runtime
  mkdir -m 0700 -p "$runtime"
  export XDG_RUNTIME_DIR=$runtime
  {
    read -r DBUS_SESSION_BUS_ADDRESS
    read -r SESSION_BUS_PID
  } < <(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1)
  export DBUS_SESSION_BUS_ADDRESS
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
