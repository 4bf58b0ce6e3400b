# A private sound session for the board's tests and benchmarks: its own
# session bus, PipeWire and WirePlumber, with a null sink "test_output" as
# the only output, all under a temporary runtime folder. Sourced; every
# process it starts is stopped again by stop_sound_session. When the shell
# that started them ends without stopping them (killed by a test's timeout,
# which runs no trap), the kernel kills them with it (setpriv --pdeathsig):
# none forks away from that shell, and each ends its own children when it
# goes (PipeWire its clients' links, the bus the services it started).

SOUND_PIDS=()

# Starts the session and exports XDG_RUNTIME_DIR, XDG_CONFIG_HOME,
# XDG_STATE_HOME and DBUS_SESSION_BUS_ADDRESS for it. $1: the folder to use
# (made 0700).
start_sound_session() {
  local base=$1
  mkdir -p "$base/runtime" "$base/config/pipewire/pipewire.conf.d" "$base/state"
  chmod 0700 "$base" "$base/runtime"
  export XDG_RUNTIME_DIR="$base/runtime" XDG_CONFIG_HOME="$base/config" XDG_STATE_HOME="$base/state"
  export PIPEWIRE_RUNTIME_DIR="$XDG_RUNTIME_DIR"
  unset PIPEWIRE_REMOTE PULSE_SERVER
  cat >"$XDG_CONFIG_HOME/pipewire/pipewire.conf.d/test-output.conf" <<'CONF'
context.objects = [
  { factory = adapter
    args = {
      factory.name     = support.null-audio-sink
      node.name        = test_output
      node.description = "Test output"
      media.class      = "Audio/Sink"
      audio.position   = "FL,FR"
      object.linger    = true
      priority.session = 1000
    }
  }
]
CONF
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
  setpriv --pdeathsig KILL dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" \
    --nofork --nopidfile &
  SOUND_PIDS+=($!)
  wait_for_session_bus 10 || { echo "the session bus did not start" >&2; return 1; }
  setpriv --pdeathsig KILL pipewire >"$base/pipewire.log" 2>&1 &
  SOUND_PIDS+=($!)
  wait_for_node_quietly test_output 20 || { echo "PipeWire did not start" >&2; return 1; }
  setpriv --pdeathsig KILL wireplumber >"$base/wireplumber.log" 2>&1 &
  SOUND_PIDS+=($!)
  wait_for_default test_output 20 || { echo "WirePlumber did not make test_output the default" >&2; return 1; }
}

stop_sound_session() {
  local i
  for ((i = ${#SOUND_PIDS[@]} - 1; i >= 0; i--)); do
    kill "${SOUND_PIDS[i]}" 2>/dev/null || true
  done
  for pid in "${SOUND_PIDS[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  done
  SOUND_PIDS=()
}

wait_for_session_bus() {
  local seconds=${1:-10}
  for _ in $(seq $((seconds * 10))); do
    dbus-send --session --dest=org.freedesktop.DBus --print-reply /org/freedesktop/DBus \
      org.freedesktop.DBus.GetId >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# True when a node named $1 is in the graph.
has_node() {
  pw-dump 2>/dev/null | jq -e --arg name "$1" \
    'any(.[]; .type == "PipeWire:Interface:Node" and .info.props["node.name"] == $name)' >/dev/null
}

wait_for_node_quietly() {
  local name=$1 seconds=${2:-20}
  for _ in $(seq $((seconds * 10))); do
    has_node "$name" && return 0
    sleep 0.1
  done
  return 1
}

# The node name of the default output.
default_output() {
  pw-metadata 0 default.audio.sink 2>/dev/null | sed -n "s/.*value:'{ *\"name\": *\"\\([^\"]*\\)\".*/\\1/p"
}

wait_for_default() {
  local name=$1 seconds=${2:-20}
  for _ in $(seq $((seconds * 10))); do
    [ "$(default_output)" = "$name" ] && return 0
    sleep 0.1
  done
  return 1
}

# Forces the session's rate to $1 Hz and waits up to 15 s for the board that
# logs to $2 to say it equalizes at that rate with a new engine.
switch_rate() {
  local rate=$1 log=$2 line="equalizing at $1 Hz" before
  before=$(grep -c "$line" "$log" || true)
  pw-metadata -n settings 0 clock.force-rate "$rate" >/dev/null
  for _ in $(seq 300); do
    [ "$(grep -c "$line" "$log" || true)" -gt "$before" ] && return 0
    sleep 0.05
  done
  return 1
}

# Records what the output of node name $1 receives into $2 (32-bit float),
# and returns once PipeWire runs the recorder's link from that output, so
# that nothing played from then on is missed; false when it never does
# (within 20 s). Sets $recorder, which stop_recording ends.
start_recording() {
  pw-record --format f32 -P '{ stream.capture.sink=true }' --target "$1" "$2" &
  recorder=$!
  for _ in $(seq 400); do
    linked_into "$recorder" && return 0
    sleep 0.05
  done
  return 1
}
stop_recording() {
  kill -INT "$recorder"
  wait "$recorder" || true
  recorder=
}

# True when a node of the process $1 takes sound through an active link:
# the process's client, that client's nodes, a link into one of them.
linked_into() {
  pw-dump 2>/dev/null | jq -e --arg pid "$1" '
    (.[] | select(.type == "PipeWire:Interface:Client" and
                  ((.info.props["application.process.id"] // "") | tostring) == $pid) | .id) as $client
    | [.[] | select(.type == "PipeWire:Interface:Node" and .info.props["client.id"] == $client) | .id]
      as $nodes
    | any(.[]; .type == "PipeWire:Interface:Link" and .info.state == "active" and
               (.info["input-node-id"] as $node | $nodes | index($node)) != null)' >/dev/null
}
