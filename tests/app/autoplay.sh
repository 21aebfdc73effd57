#!/usr/bin/env bash
# The autoplay from a fresh store: the bot plays mission 1 through the menu and the player's own
# input and quits with status 0, one line for the mission and a summary, and the store then holds
# mission 2. Bad counts are refused. With OB_AUTOPLAY_MISSIONS=10 the same store is played the
# default way (--autoplay: missions 1 to 10, then two minutes of endless play; the long form,
# label "long"), and the final store must be what that play implies: every mission, every gun
# unlocked, the laboratory open, every new-creature marker, raised enemy strength; a death, a
# revive through the test advertisement, a purchase with money and one by video all happened.
# OB_AUTOPLAY_SEED picks the game's seed (default 7); CI plays the long form on three seeds.
set -u
exe=$1
missions=${OB_AUTOPLAY_MISSIONS:-1}
seed=${OB_AUTOPLAY_SEED:-7}
skill=${OB_AUTOPLAY_SKILL:-expert}   # The novice's short form is its own case (app.autoplay_novice)
if [ "${OB_AUTOPLAY_LONG_FORM:-}" == 1 ] && [ -z "${OB_LONG:-}" ]; then echo "skipped: set OB_LONG=1"; exit 77; fi
fail=0
say_fail() { echo "FAIL $1"; fail=1; }
check() { if [ "$2" == "$3" ]; then echo "ok   $1"; else say_fail "$1: '$2', wanted '$3'"; fi; }
data=$(mktemp -d)
out=$data/run.txt
if [ "$missions" == 10 ]; then how=(--autoplay); else how=(--autoplay-missions "$missions"); fi
start=$(date +%s)
"$exe" --headless "${how[@]}" --autoplay-skill "$skill" --seed "$seed" --data-dir "$data" >"$out" 2>"$data/err.txt"
status=$?
grep '^autoplay:' "$out"
echo "wall time $(( $(date +%s) - start )) s"
if [ $status != 0 ]; then
  say_fail "autoplay of $missions missions: exit $status"; tail -20 "$data/err.txt"
else echo "ok   autoplay-exits-0"; fi
lines=$(grep -c '^autoplay: mission [0-9]* done in .* kills [0-9]*, deaths [0-9]*, "Fund: [0-9]* \$", gun "' "$out")
check one-line-a-mission "$lines" "$missions"
grep -q "^autoplay: done: $missions missions" "$out" && echo "ok   summary" || say_fail "no summary line"
grep -q '^autoplay: the bot took [0-9.]* ms a frame' "$out" && echo "ok   bot-cost-line" || say_fail "no line with the bot's cost"

if ! command -v sqlite3 >/dev/null; then
  echo "skip stored keys (no sqlite3)"
else
  key() { sqlite3 "$data/settings.db" "select value from settings where key='$1'" 2>/dev/null; }
  above() { awk -v v="$1" -v m="$2" 'BEGIN { exit !(v + 0 > m + 0) }'; }
  want=$((missions + 1))
  check "stored-level-$want" "$(key Level)" "$want"
  check "menu-level-$want" "$(key MenuLevel)" "$want"   # The bot ends in the main menu
  if [ "$missions" == 10 ]; then
    grep -q '^autoplay: endless play for 120.0 s of game time, kills [1-9]' "$out" && echo "ok   endless-play" || say_fail "no endless play with kills"
    check guns-unlocked "$(key Guns)" 3
    check lab-unlocked "$(key LabUnlocked)" 1
    for n in 1 2 3 4; do check "new-creature-$n" "$(key NewCreature-$n)" 1; done
    above "$(key ZombieHP)" 100 && echo "ok   zombie-hp-raised" || say_fail "ZombieHP is '$(key ZombieHP)'"
    above "$(key ZombieSpeed)" 1 && echo "ok   zombie-speed-raised" || say_fail "ZombieSpeed is '$(key ZombieSpeed)'"
    above "$(key Difficulty)" 1 && echo "ok   difficulty-raised" || say_fail "Difficulty is '$(key Difficulty)'"
    summary=$(grep '^autoplay: done:' "$out")
    count() { echo "$summary" | sed -n "s/.*$1.*/\\1/p"; }
    above "$(count ' deaths \([0-9]*\),')" 0 && echo "ok   a-death" || say_fail "no death: $summary"
    above "$(count ' revives \([0-9]*\),')" 0 && echo "ok   a-revive" || say_fail "no revive: $summary"
    above "$(count ' bought \([0-9]*\) with money')" 0 && echo "ok   a-money-purchase" || say_fail "nothing bought with money: $summary"
    above "$(count ' and \([0-9]*\) by video')" 0 && echo "ok   a-video-purchase" || say_fail "nothing taken by video: $summary"
    grep -q 'Revived using Rewarded Ad' "$data"/analytics-*.jsonl && echo "ok   revive-logged" || say_fail "no revive in the analytics files"
  fi
fi
"$exe" --headless --autoplay-missions 0 --data-dir "$data" >/dev/null 2>&1
[ $? == 2 ] && echo "ok   zero-missions-refused" || say_fail "--autoplay-missions 0 was not refused"
"$exe" --headless --autoplay-endless -5 --data-dir "$data" >/dev/null 2>&1
[ $? == 2 ] && echo "ok   negative-endless-refused" || say_fail "--autoplay-endless -5 was not refused"
"$exe" --headless --autoplay-skill wizard --data-dir "$data" >/dev/null 2>&1
[ $? == 2 ] && echo "ok   unknown-skill-refused" || say_fail "--autoplay-skill wizard was not refused"
[ $fail == 0 ] && rm -rf "$data"
exit $fail
