#!/usr/bin/env bash
# Stands in for a libFuzzer target in the checks of scripts/fuzz. What it does comes from the
# name it is called by: clean_fuzz passes; crash_fuzz finds a crash; slow_under_load_fuzz times
# out while fuzzing but runs its input quickly alone; always_slow_fuzz times out both ways;
# lost_unit_fuzz times out without writing its input. Arguments are read as libFuzzer reads them.
name=$(basename "$0")
prefix=""
input=""
for a in "$@"; do
  case "$a" in
    -artifact_prefix=*) prefix=${a#-artifact_prefix=} ;;
    -*) ;;
    *) input=$a ;;
  esac
done
time_out() {
  local unit="${prefix}timeout-0123456789abcdef"
  [ "$name" = lost_unit_fuzz ] || { echo x >"$unit"; echo "artifact_prefix='$prefix'; Test unit written to $unit"; }
  echo "==1== ERROR: libFuzzer: timeout after 31 seconds"
  exit 70
}
case "$name" in
  clean_fuzz) echo "Done 100 runs in 1 second(s)"; exit 0 ;;
  crash_fuzz) echo "==1==ERROR: AddressSanitizer: heap-use-after-free"; exit 1 ;;
  slow_under_load_fuzz|lost_unit_fuzz) [ -d "$input" ] && time_out; echo "Executed $input in 1600 ms"; exit 0 ;;
  always_slow_fuzz) [ -d "$input" ] && time_out; echo "ALARM: working on the last Unit for 31 seconds"; echo "==1== ERROR: libFuzzer: timeout after 31 seconds"; exit 70 ;;
esac
exit 2
