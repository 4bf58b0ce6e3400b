# Helpers to run the program on a virtual X display; sourced by ./run and the
# end-to-end tests. Xvfb runs no window manager, so a window gets the keyboard
# only through `xdotool windowfocus`.

# Starts Xvfb on the first free display number and exports DISPLAY. Xvfb
# claims the number itself (-displayfd) and tells it once it accepts clients,
# so runs started at the same moment never end up sharing one display.
# -noreset: by default the server resets whenever its last client leaves (an
# xdotool call looking for the window, say), and a program connecting during
# that reset is refused ("could not connect to display").
# A session without a display usually has no XDG_RUNTIME_DIR either, and Qt
# warns at every start when it is missing: such a session gets a private one
# (mode 0700, as Qt demands), removed again by stop_virtual_display.
# Xvfb dies with the shell that started it even when that shell is killed
# outright, with no trap run (a test's timeout): setpriv --pdeathsig.
start_virtual_display() {
  local ready number=
  ready=$(mktemp -u)
  mkfifo "$ready"
  setpriv --pdeathsig KILL Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
    3>"$ready" >/dev/null 2>&1 &
  VIRTUAL_DISPLAY_PID=$!
  read -r -t 10 number <"$ready" || true
  rm -f "$ready"
  if [ -z "$number" ]; then
    echo "Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$number"
  if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    PRIVATE_RUNTIME_DIR=$(mktemp -d)
    chmod 0700 "$PRIVATE_RUNTIME_DIR"
    export XDG_RUNTIME_DIR=$PRIVATE_RUNTIME_DIR
  fi
}

stop_virtual_display() {
  if [ -n "${PRIVATE_RUNTIME_DIR:-}" ]; then
    rm -rf "$PRIVATE_RUNTIME_DIR"
    unset XDG_RUNTIME_DIR
    PRIVATE_RUNTIME_DIR=
  fi
  [ -n "${VIRTUAL_DISPLAY_PID:-}" ] && kill "$VIRTUAL_DISPLAY_PID" 2>/dev/null && wait "$VIRTUAL_DISPLAY_PID" 2>/dev/null
  VIRTUAL_DISPLAY_PID=
}

# Prints the id of the window whose title is $1, waiting up to $2 seconds.
wait_for_window() {
  local title=$1 seconds=${2:-30} id
  for _ in $(seq $((seconds * 10))); do
    id=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n 1) || true
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  echo "no window \"$title\" appeared within $seconds s" >&2
  return 1
}

# Gives the window the keyboard and sends keys to it.
send_keys() {
  local window=$1
  shift
  xdotool windowfocus --sync "$window"
  xdotool key --delay 60 "$@"
}

# Chooses "&Exit" in the "&Settings" menu: Alt+S, then E.
choose_exit() {
  send_keys "$1" alt+s
  sleep 0.5
  xdotool key e
}

# Waits up to $2 seconds for child process $1 to end and sets EXIT_STATUS.
# Not to be run in a subshell: only the parent shell can collect the status.
wait_for_exit() {
  local pid=$1 seconds=${2:-20}
  for _ in $(seq $((seconds * 10))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      EXIT_STATUS=0
      wait "$pid" || EXIT_STATUS=$?
      return 0
    fi
    sleep 0.1
  done
  echo "process $pid still running after $seconds s" >&2
  return 1
}

# Waits up to $2 seconds until window $1 is no longer shown.
wait_for_window_gone() {
  local id=$1 seconds=${2:-20}
  for _ in $(seq $((seconds * 10))); do
    xdotool search --onlyvisible --name '.' 2>/dev/null | grep -qx "$id" || return 0
    sleep 0.1
  done
  echo "window $id still shown after $seconds s" >&2
  return 1
}

# Prints the id of the shown window whose title is exactly $1 (a message box
# carries the application title), waiting up to $2 seconds.
wait_for_exact_window() {
  wait_for_window "^$1\$" "${2:-30}"
}

# Closes message box $1 with its OK button (Return) and waits until it is gone.
close_box() {
  xdotool windowfocus --sync "$1"
  xdotool key Return
  wait_for_window_gone "$1"
}

# Chooses the $2-th command below the sampling-rate caption of the "&Settings"
# menu of window $1: 1 is "Load Settings", 2 "Save Settings".
choose_settings_item() {
  local window=$1 item=$2 downs=()
  for _ in $(seq "$item"); do downs+=(Down); done
  send_keys "$window" alt+s
  sleep 0.5
  xdotool key "${downs[@]}" Return
}

# Types path $2 into the file-name field of the file dialog titled $1 ("Open"
# or "Save As") and confirms it. Prints the dialog's window id.
choose_file() {
  local dialog
  dialog=$(wait_for_exact_window "$1") || return 1
  xdotool windowfocus --sync "$dialog"
  xdotool key ctrl+a
  xdotool type --delay 10 "$2"
  xdotool key Return
  echo "$dialog"
}
