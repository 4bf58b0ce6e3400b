# The curve the board plays, measured at an output; sourced by the live tests.

# Plays $noise (made by sound_probe noise) into the equalizer, records the
# output $1 and checks the gain at every band centre with $probe: $2 names
# the check, then "channel band dB" triples for the bands that are not at
# 0 dB; "mute" means at most -60 dB. Prints the bands measured.
expect_curve_at() {
  local output=$1 name=$2 recording="$work/recording.wav" measured
  shift 2
  start_recording "$output" "$recording" || fail "$name: the recorder of $output was never linked to it"
  pw-play --target coravel_equalizer "$noise"
  sleep 0.5
  stop_recording
  measured=$("$probe" gains "$noise" "$recording") || fail "$name: nothing to measure"
  awk -v expected="$*" -v name="$name" '
    BEGIN { n = split(expected, e, " "); for (i = 1; i + 2 <= n; i += 3) want[e[i] " " e[i + 1]] = e[i + 2] }
    {
      key = $1 " " $2; target = (key in want) ? want[key] : 0
      if (target == "mute") { if ($3 > -60) { print name ": " key " at " $3 " dB, not muted"; bad = 1 } }
      else if ($3 - target > 0.5 || target - $3 > 0.5) { print name ": " key " at " $3 " dB, not " target; bad = 1 }
      seen++
    }
    END { if (seen != 32) { print name ": " seen " bands measured"; bad = 1 } exit bad }' <<<"$measured" >&2 ||
    fail "$name: $output does not play the gains expected"
  echo "$name:" $(awk '{ printf "%s%s %+.2f", sep, substr($1, 1, 1) $2, $3; sep = "," }' <<<"$measured")
}
