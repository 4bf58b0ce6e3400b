#!/usr/bin/env bash
# Compares the library traces of two end-to-end runs, times aside: every
# trace that ctest left in BEFORE_DIR and AFTER_DIR (run with
# ZV_E2E_TRACE_DIR set) must hold the same calls with the same arguments, the
# work folder's random name aside. A change of the program's shape that keeps
# its behaviour passes this.
#
#   ZV_E2E_TRACE_DIR=/tmp/before ctest --preset sanitize -L e2e   (old build)
#   ZV_E2E_TRACE_DIR=/tmp/after ctest --preset sanitize -L e2e    (new build)
#   tests/e2e/compare_traces.sh /tmp/before /tmp/after
set -euo pipefail
before=$1
after=$2

calls() { cut -f2- "$1" | sed -E 's#/tmp/tmp\.[A-Za-z0-9]+#WORK#g'; }

status=0
for trace in "$before"/*.log; do
  name=$(basename "$trace")
  if [ ! -e "$after/$name" ]; then
    echo "missing in $after: $name"
    status=1
  elif ! diff -q <(calls "$trace") <(calls "$after/$name") >/dev/null; then
    echo "differs: $name"
    diff <(calls "$trace") <(calls "$after/$name") | head -n 10 | cut -c1-120
    status=1
  else
    echo "same: $name ($(wc -l <"$trace") calls)"
  fi
done
for trace in "$after"/*.log; do
  [ -e "$before/$(basename "$trace")" ] || { echo "new in $after: $(basename "$trace")"; status=1; }
done
exit $status
