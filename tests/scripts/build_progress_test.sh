#!/usr/bin/env bash
# scripts/build-progress turns a build's step lines into progress on standard error and passes
# on every other line, so that a long first build of scripts/run is seen to advance.
set -uo pipefail
root=$1
failures=0
check() {
  local what=$1 input=$2 want=$3 got
  got=$(printf '%b' "$input" | "$root/scripts/build-progress" 2>&1)
  if [ "$got" != "$(printf '%b' "$want")" ]; then
    echo "FAIL: $what: got"; printf '%s\n' "$got"; echo "expected"; printf '%b\n' "$want"
    failures=$((failures + 1))
  else
    echo "ok: $what"
  fi
}
steps=""
for i in $(seq 1 20); do steps+="[$i/20] Building CXX object f$i.o\n"; done
check "a tenth at a time" "$steps" \
  "building: 1 of 20 steps\nbuilding: 2 of 20 steps\nbuilding: 4 of 20 steps\nbuilding: 6 of 20 steps\nbuilding: 8 of 20 steps\nbuilding: 10 of 20 steps\nbuilding: 12 of 20 steps\nbuilding: 14 of 20 steps\nbuilding: 16 of 20 steps\nbuilding: 18 of 20 steps\nbuilding: 20 of 20 steps"
check "errors pass through" "[1/2] Building CXX object a.o\nFAILED: a.o\na.cpp:1: error: no\n" \
  "building: 1 of 2 steps\nFAILED: a.o\na.cpp:1: error: no"
check "nothing to build" "ninja: no work to do.\n" ""
# On a terminal one line is rewritten in place.
if command -v script >/dev/null; then
  got=$(script -qec "printf '[1/2] Building a.o\n[2/2] Linking ruxrt\n' | $root/scripts/build-progress" /dev/null | tr -d '\033' )
  case "$got" in
    *$'\r'*"building: 2 of 2: Linking ruxrt"*) echo "ok: a terminal line rewritten in place" ;;
    *) echo "FAIL: on a terminal: $(printf '%q' "$got")"; failures=$((failures + 1)) ;;
  esac
fi
[ "$failures" -eq 0 ]
