#!/usr/bin/env bash
# The bash completion of zirovivizur-dsp, with bash-completion's two helpers
# stood in for: what a Tab offers after each command.
set -euo pipefail
completion=$1
_init_completion() {
  words=("${COMP_WORDS[@]}")
  cword=$COMP_CWORD
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD - 1]}
}
_filedir() { COMPREPLY=("files:$1"); }
compopt() { :; }
source "$completion"

# The words offered for the command line $1 (its last word being completed).
offered() {
  read -r -a COMP_WORDS <<<"$1"
  [[ $1 == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _zirovivizur_dsp
  echo "${COMPREPLY[*]}"
}
fail() { echo "FAIL: $*" >&2; exit 1; }
check() { [ "$(offered "$1")" = "$2" ] || fail "'$1' offers '$(offered "$1")', not '$2'"; }

check "zirovivizur-dsp st" "status"
check "zirovivizur-dsp --p" "--phase --per-device"
check "zirovivizur-dsp bypass " "on off toggle"
check "zirovivizur-dsp bypass on " "--matched"
check "zirovivizur-dsp bypass toggle --" "--matched"
check "zirovivizur-dsp bypass off " ""
check "zirovivizur-dsp phase m" "minimum"
check "zirovivizur-dsp p" "phase preamp"
check "zirovivizur-dsp preamp a" "auto"
check "zirovivizur-dsp preamp " "auto off -3 -6 -12"
check "zirovivizur-dsp --phase l" "linear"
check "zirovivizur-dsp --n" "--no-limiter --new-device"
check "zirovivizur-dsp --per-device --new-device " "flat current"
check "zirovivizur-dsp status --" "--json"
check "zirovivizur-dsp set L1" "L1= L10= L11= L12= L13= L14= L15= L16="
check "zirovivizur-dsp set R3=+1" "R3=+12"
check "zirovivizur-dsp set R3=m" "R3=mute"
check "zirovivizur-dsp load " "files:@(HAL|hal)"
check "zirovivizur-dsp im" "import"
check "zirovivizur-dsp import " "files:@(txt|TXT)"
echo "bash completion test passed"
