#!/usr/bin/env bash
# End to end in the window, the advertisements included: under a virtual X server the autoplay
# plays mission 4 (the store as a player's after mission 3), where it goes down a few times.
# In the window the test rewarded video is a full-screen page drawn over the game, closed by its
# own Close button as a player closes it; the bot must get past it, revive, and finish the
# mission with status 0. A run with a death must hold a revive through the video (counted from
# the analytics files and the log by e2e_checks.sh).
# Label "long" (mission 4 plays in real time, two to five minutes): skipped unless OB_LONG is set.
# Skips (77) when Xvfb or sqlite3 is not installed.
set -u
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${OB_LONG:-}" ]; then echo "skipped: set OB_LONG=1"; exit 77; fi
if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1; then
  echo "SKIP: Xvfb is not installed (scripts/setup installs it)"
  exit 77
fi
if ! command -v sqlite3 >/dev/null 2>&1; then echo "SKIP: sqlite3 is not installed"; exit 77; fi
export ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"   # As in e2e_window.sh
data=$(mktemp -d)
fail=0
bad() { echo "FAIL $1"; fail=1; }

# What missions 1 to 3 leave in the store (as a real play of them does).
sqlite3 "$data/settings.db" "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;
  INSERT INTO settings VALUES ('Firstplay',1),('Level',4),('MenuLevel',4),('Guns',1),('NewCreature-1',1),
  ('Difficulty',3),('ZombieHP',120.0),('ZombieSpeed',1.8);"
start=$(date +%s)
xvfb-run -a -s "-screen 0 1280x1024x24" "$exe" --autoplay-missions 1 --seed 7 --data-dir "$data" --size 1280x720 \
  --screenshot "$data/last.png" >"$data/run.txt" 2>"$data/err.txt"
status=$?
echo "window run: $(( $(date +%s) - start )) s of wall time"
grep '^autoplay:' "$data/run.txt"
[ $status == 0 ] && echo "ok   window-run-exits-0" || bad "the window run exited $status (the last frame: $data/last.png)"
grep -q '^autoplay: mission 4 done in' "$data/run.txt" && echo "ok   mission-4-done" || bad "mission 4 was not completed"
pages=$(grep -c '^Ads: rewarded video opening' "$data/err.txt")
echo "     rewarded videos opened in the window: $pages"
died=$(grep -c '^{"event":"Player Died",' "$data/analytics-events.jsonl" 2>/dev/null)
if [ "${died:-0}" -gt 0 ]; then
  bash "$here/e2e_checks.sh" "$data" death revive || fail=1
else
  echo "note no death in this run: the video page was not needed"
fi
if [ $fail == 0 ]; then rm -rf "$data"; else echo "kept: $data"; fi
exit $fail
