#!/usr/bin/env bash
# Loading and saving settings files that cannot be used, case $3, chosen
# through the program's own file dialogs. Before each case left band 1 is
# muted, so a save has something to write and a load something to change.
# Every case ends with a slider move that programs and with VX_Close last.
#
#   load-missing, load-dev-zero, load-fifo  the box tells why; nothing moves
#   load-folder      the dialog opens the folder instead of taking it
#   load-100mb       a settings text followed by 100 MB: read as the text
#   load-binary      control bytes and high bytes: the numbers among them
#   save-no-folder   the box tells why; no file, no folder appears
#   save-onto-folder the dialog opens the folder instead of taking it
#   save-full        a full file system: the box tells why; the old file
#                    is unchanged and no temporary file is left
set -euo pipefail
source "$(dirname "$0")/fault_lib.sh"
kind=$3
box_title=Zirovivizur

# Words 1..32 of a programming: $1 for every band but those given as
# "index=word" in the remaining arguments.
words_with() {
  local all=$1 i spec
  shift
  local words=()
  for i in $(seq 32); do words[i]=$all; done
  for spec in "$@"; do words[${spec%%=*}]=${spec#*=}; done
  echo "${words[*]:1}"
}

last_words() { grep $'\tVX_PutIntArray\t' "$trace" | tail -n 1 | cut -f4; }

# Confirms path $2 in the dialog of command $1 (1 load, 2 save).
choose() {
  choose_settings_item "$window" "$1"
  dialog=$(choose_file "$([ "$1" = 1 ] && echo Open || echo "Save As")" "$2") ||
    fail "no file dialog"
}

# The command ends with a box; closes it.
expect_box() {
  local box
  box=$(wait_for_exact_window "$box_title" 10) || fail "no box after choosing $1"
  close_box "$box" || fail "the box did not close"
}

# The dialog refuses a folder: it shows the folder and stays open until
# cancelled; nothing else happens.
expect_dialog_stays_open() {
  sleep 1
  xdotool search --onlyvisible --name '.' | grep -qx "$dialog" || fail "the dialog took the folder $1"
  if xdotool search --onlyvisible --name "^$box_title\$" >/dev/null 2>&1; then fail "a box for $1"; fi
  # The first Escape may only close the name completer's list.
  for _ in 1 2 3; do
    xdotool windowfocus --sync "$dialog"
    xdotool key Escape
    wait_for_window_gone "$dialog" 2 2>/dev/null && return 0
  done
  fail "the dialog did not close"
}

start_program
focus_left_band_1
expect_one_programming End "$WORD_MUTE"
muted=$(programmings)

case $kind in
  load-missing)
    choose 1 "$work/missing.HAL"
    expect_box "a missing file"
    ;;
  load-folder)
    mkdir "$work/folder.HAL"
    choose 1 "$work/folder.HAL"
    expect_dialog_stays_open "$work/folder.HAL"
    ;;
  load-dev-zero)
    choose 1 /dev/zero
    expect_box /dev/zero
    ;;
  load-fifo)
    mkfifo "$work/fifo.HAL"
    choose 1 "$work/fifo.HAL"
    expect_box "a FIFO without a writer"
    ;;
  load-100mb)
    for _ in $(seq 32); do printf -- '-3\r\n'; done >"$work/big.HAL"
    truncate -s 100M "$work/big.HAL"
    choose 1 "$work/big.HAL"
    wait_for_programmings $((muted + 32))
    sleep 0.5
    [ "$(last_words)" = "$(words_with 3F353BEF)" ] || fail "not every band at -3 dB"
    ;;
  load-binary)
    # 12 amid control and high bytes; a line of high bytes that reads 0; -9
    # after ESC; everything after Ctrl-Z is never read.
    printf '\x00\x01\x0212\xff\xfe\r\n\x80\x81-7\x00\n\x1b-9\n\x1a5\n5\n' >"$work/binary.HAL"
    choose 1 "$work/binary.HAL"
    # Right band 1 to +12 dB, right band 3 to -9 dB, left band 1 back to 0 dB.
    wait_for_programmings $((muted + 3))
    sleep 0.5
    [ "$(programmings)" = $((muted + 3)) ] || fail "the load programmed $(($(programmings) - muted)) times"
    [ "$(last_words)" = "$(words_with "$WORD_UNITY" 1=407EC9E1 3=3EB5AA1A)" ] ||
      fail "the binary file did not read as 12, 0, -9 and zeros"
    ;;
  save-no-folder)
    choose 2 "$work/nowhere/TEMP.HAL"
    expect_box "a folder that does not exist"
    [ ! -e "$work/nowhere" ] || fail "the save made $work/nowhere"
    ;;
  save-onto-folder)
    mkdir "$work/folder.HAL"
    choose 2 "$work/folder.HAL"
    expect_dialog_stays_open "$work/folder.HAL"
    [ -d "$work/folder.HAL" ] && [ -z "$(ls -A "$work/folder.HAL")" ] || fail "the folder changed"
    ;;
  save-full)
    full="$work/full"
    mkdir "$full"
    if ! mount -t tmpfs -o size=64k tmpfs "$full" 2>/dev/null; then
      echo "SKIP: cannot mount a small tmpfs here (needs root and mount rights)"
      exit 77
    fi
    mount_point=$full
    for _ in $(seq 32); do printf '5\r\n'; done >"$full/old.HAL"
    cp "$full/old.HAL" "$work/old.HAL"
    dd if=/dev/zero of="$full/fill" bs=4k 2>/dev/null || true
    choose 2 "$full/old.HAL"
    expect_box "a full file system"
    cmp -s "$full/old.HAL" "$work/old.HAL" || fail "the old file changed"
    [ "$(ls -A "$full" | sort | tr '\n' ' ')" = "fill old.HAL " ] ||
      fail "files left behind: $(ls -A "$full" | tr '\n' ' ')"
    ;;
  *) fail "unknown case $kind" ;;
esac

# The load cases that fail move nothing and program nothing.
case $kind in
  load-missing | load-folder | load-dev-zero | load-fifo | save-*)
    sleep 0.3
    [ "$(programmings)" = "$muted" ] || fail "$kind programmed the DSP"
    ;;
esac

expect_still_programs
exit_and_check
echo "settings file $kind: passed"
