#!/usr/bin/env bash
# scripts/fuzz calls a run a failure only for a fault of the program: an input that timed out
# while the machine was loaded passes when it runs in time alone; one that is slow alone too, a
# crash, or a timeout whose input was lost, fail.
set -uo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
for t in clean_fuzz crash_fuzz slow_under_load_fuzz always_slow_fuzz lost_unit_fuzz; do
  ln -s "$root/tests/scripts/fake_fuzz_target.sh" "$work/bin/$t"
done

failures=0
# targets | expected verdict (0 passes, 1 fails)
cases=(
  "clean_fuzz|0"
  "slow_under_load_fuzz|0"
  "clean_fuzz slow_under_load_fuzz|0"
  "always_slow_fuzz|1"
  "crash_fuzz|1"
  "lost_unit_fuzz|1"
  "slow_under_load_fuzz always_slow_fuzz|1"
)
for c in "${cases[@]}"; do
  targets=${c%|*}
  want=${c#*|}
  rm -rf "$work/build"
  rc=0
  FUZZ_PREBUILT_DIR="$work/bin" FUZZ_TARGETS="$targets" FUZZ_SECONDS=1 FUZZ_JOBS=2 \
    RUX_FUZZ_BUILD_DIR="$work/build" "$root/scripts/fuzz" >"$work/out" 2>&1 || rc=$?
  got=$(( rc == 0 ? 0 : 1 ))
  if [ "$got" -ne "$want" ]; then
    echo "FAIL: targets '$targets': verdict $got (exit $rc), expected $want; the run said:"
    cat "$work/out"
    failures=$((failures + 1))
  else
    echo "ok: targets '$targets': verdict $got"
  fi
  if [ "$targets" = slow_under_load_fuzz ] && ! grep -q 'ran in [0-9]*s alone' "$work/out"; then
    echo "FAIL: a timeout that passes alone is not named on the console"; cat "$work/out"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ]
