#!/usr/bin/env bash
# The whole game, end to end, headless: the autoplay from a fresh store with its defaults
# (missions 1 to 10, then 2 minutes of endless play) quits with status 0 and one line a mission;
# the next start of the menu shows every mission open; the stored keys are what that play implies;
# and a death, a revive through the test advertisement, a purchase with money and a video purchase
# each happened (e2e_checks.sh, counted from outside the game).
#
# usage: e2e_full_run.sh EXE [DATA_DIR]
#   With DATA_DIR (a folder a finished whole-game run left, its standard output in run.txt) the
#   play is skipped and only the checks run on it.
# Label "long": skipped unless OB_LONG is set (OB_LONG=1 ctest -L long).
set -u
exe=$1
given=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "$given" ] && [ -z "${OB_LONG:-}" ]; then echo "skipped: set OB_LONG=1"; exit 77; fi
if ! command -v sqlite3 >/dev/null 2>&1; then echo "SKIP: sqlite3 is not installed (scripts/setup installs it)"; exit 77; fi
fail=0
bad() { echo "FAIL $1"; fail=1; }

if [ -n "$given" ]; then
  data=$given
else
  data=$(mktemp -d)
  t0=$(date +%s)
  "$exe" --headless --autoplay --seed 7 --data-dir "$data" >"$data/run.txt" 2>"$data/err.txt"
  status=$?
  echo "     the whole game: exit $status, $(( $(date +%s) - t0 )) s of wall time"
  [ $status == 0 ] && echo "ok   autoplay-exits-0" || { bad "the autoplay exited $status"; tail -5 "$data/err.txt"; }
fi
grep '^autoplay: \(mission\|stuck\|done\|stopped\|endless\)' "$data/run.txt"
for m in 1 2 3 4 5 6 7 8 9 10; do
  grep -q "^autoplay: mission $m done in" "$data/run.txt" || bad "no line for mission $m"
done
grep -q '^autoplay: done: 10 missions' "$data/run.txt" && echo "ok   missions-1-to-10-done" || bad "the summary does not say 10 missions done"

# The menu raises "MenuLevel" to the stored mission when it opens: start it once, as a player would.
"$exe" --headless --frames 30 --data-dir "$data" >/dev/null 2>&1 || bad "the menu start after the run failed"

key() { sqlite3 "$data/settings.db" "select value from settings where key='$1'" 2>/dev/null; }
# name, key, awk test on the stored value v: what ten missions and endless play leave behind.
while read -r name k test; do
  v=$(key "$k")
  if [ -n "$v" ] && awk -v v="$v" "BEGIN { exit !($test) }"; then echo "ok   stored-$name ($k $v)"
  else bad "stored $k is '$v', wanted $test"; fi
done <<'EOF'
endless-level Level v==11
all-missions-open MenuLevel v==11
every-gun-unlocked Guns v==3
laboratory-open LabUnlocked v==1
creature-3 NewCreature-1 v==1
creature-5 NewCreature-2 v==1
creature-6 NewCreature-3 v==1
creature-9 NewCreature-4 v==1
enemy-health-raised ZombieHP v>110
enemy-speed-raised ZombieSpeed v>1.4
difficulty-raised Difficulty v>=10
EOF

bash "$here/e2e_checks.sh" "$data" || fail=1
if [ -z "$given" ]; then
  if [ $fail == 0 ]; then rm -rf "$data"; else echo "kept: $data"; fi
fi
exit $fail
