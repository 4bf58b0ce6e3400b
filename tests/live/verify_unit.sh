#!/usr/bin/env bash
# The board's user unit as the user's systemd reads it: `systemd-analyze
# --user verify` accepts it without a single complaint. $1: the unit file.
set -euo pipefail
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 0700 "$runtime"
complaints=$(XDG_RUNTIME_DIR="$runtime" systemd-analyze --user verify "$1" 2>&1) || {
  echo "systemd-analyze refused $1:" >&2
  echo "$complaints" >&2
  exit 1
}
if [ -n "$complaints" ]; then
  echo "systemd-analyze complained about $1:" >&2
  echo "$complaints" >&2
  exit 1
fi
echo "$1 verifies cleanly"
