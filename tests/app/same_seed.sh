#!/usr/bin/env bash
# Two headless runs of the demo (--demo) with the same seed write the same log, sounds included; another
# seed gives another run.
set -u
exe=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
run() {  # run NAME SEED: a fresh data folder each time; the game's lines of the log, in order
  mkdir -p "$out/$1"
  "$exe" --demo --headless --frames 300 --seed "$2" --data-dir "$out/$1" >"$out/$1.stderr" 2>&1 || {
    echo "FAIL run $1 exited $?"; cat "$out/$1.stderr"; exit 1; }
  grep -E '(demo|headless):' "$out/$1/outbreak.log" >"$out/$1.lines"
}
run first 7
run again 7
run other 8
fail=0
if ! grep -q 'headless: sound "Crack"' "$out/first.lines"; then
  echo "FAIL the run played no impact sound"; fail=1
fi
if ! cmp -s "$out/first.lines" "$out/again.lines"; then
  echo "FAIL the same seed gave different runs:"; diff "$out/first.lines" "$out/again.lines" | head -20; fail=1
fi
if cmp -s "$out/first.lines" "$out/other.lines"; then
  echo "FAIL seeds 7 and 8 gave the same run"; fail=1
fi
[ $fail = 0 ] && echo "ok   same seed, same log and sounds; another seed, another run"
exit $fail
