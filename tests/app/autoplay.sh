#!/usr/bin/env bash
# The autoplay from a fresh store: the bot plays mission 1 through the menu and the player's own
# input and quits with status 0, one line for the mission and a summary, and the store then holds
# mission 2. A bad mission count is refused. With OB_AUTOPLAY_MISSIONS=N the same run plays N
# missions (the long form, label "long").
set -u
exe=$1
missions=${OB_AUTOPLAY_MISSIONS:-1}
if [ "${OB_AUTOPLAY_LONG_FORM:-}" == 1 ] && [ -z "${OB_LONG:-}" ]; then echo "skipped: set OB_LONG=1"; exit 77; fi
fail=0
say_fail() { echo "FAIL $1"; fail=1; }
data=$(mktemp -d)
out=$data/run.txt
"$exe" --headless --autoplay-missions "$missions" --seed 7 --data-dir "$data" >"$out" 2>"$data/err.txt"
status=$?
grep '^autoplay:' "$out"
if [ $status != 0 ]; then
  say_fail "autoplay of $missions missions: exit $status"; tail -20 "$data/err.txt"
else echo "ok   autoplay-exits-0"; fi
lines=$(grep -c '^autoplay: mission [0-9]* done in .* kills [0-9]*, deaths [0-9]*, "Fund: [0-9]* \$", gun "' "$out")
[ "$lines" == "$missions" ] && echo "ok   one-line-a-mission" || say_fail "$lines mission lines, wanted $missions"
grep -q "^autoplay: done: $missions missions" "$out" && echo "ok   summary" || say_fail "no summary line"
want=$((missions + 1))
if command -v sqlite3 >/dev/null; then
  level=$(sqlite3 "$data/settings.db" "select value from settings where key='Level'" 2>/dev/null)
  [ "$level" == "$want" ] && echo "ok   stored-level-$want" || say_fail "stored Level is '$level', wanted $want"
else
  echo "skip stored-level (no sqlite3)"
fi
"$exe" --headless --autoplay-missions 0 --data-dir "$data" >/dev/null 2>&1
[ $? == 2 ] && echo "ok   zero-missions-refused" || say_fail "--autoplay-missions 0 was not refused"
[ $fail == 0 ] && rm -rf "$data"
exit $fail
