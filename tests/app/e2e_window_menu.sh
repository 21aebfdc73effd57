#!/usr/bin/env bash
# The menu after a game draws as it did the first time. In the window under a virtual X server,
# scripted taps go from the menu into mission 1 and back five times (--menu-trips): through the
# pause pop-up's MAIN MENU, then the game-over pop-up's (the player stands until he is down and
# the revive offer runs out), then the pause pop-up's three times more. The first frame of every
# menu is written (--screenshot-menus) and each is compared with the first one of the run: every
# pixel within a small tolerance (16 of 255 a channel), of the same pixel or of one at most 3
# pixels from it (the walkers in the street move by a frame's step).
# The banner strip along the bottom belongs to the advertising service, which is not up yet on
# the run's first frame: the menus are compared above it, and the strip between the returns.
# Skips (77) when Xvfb or sqlite3 is not installed.
set -u
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1; then
  echo "SKIP: Xvfb is not installed (scripts/setup installs it)"
  exit 77
fi
if ! command -v sqlite3 >/dev/null 2>&1; then echo "SKIP: sqlite3 is not installed"; exit 77; fi
export ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"   # As in e2e_window.sh
data=$(mktemp -d)
shots=$data/shots
mkdir -p "$shots"
fail=0
bad() { echo "FAIL $1"; fail=1; }

# No full-screen advertisements on the way: nothing but the menu and the game is timed.
sqlite3 "$data/settings.db" "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;
  INSERT INTO settings VALUES ('AdTest.FillRate','0');"
start=$(date +%s)
xvfb-run -a -s "-screen 0 1280x1024x24" "$exe" --seed 7 --data-dir "$data" --size 1280x720 --menu-trips 5 \
  --screenshot-menus "$shots" >"$data/run.txt" 2>"$data/err.txt"
status=$?
echo "window run: $(( $(date +%s) - start )) s of wall time"
[ $status == 0 ] && echo "ok   window-run-exits-0" || { bad "the window run exited $status"; tail -20 "$data/err.txt"; }
grep -q '^window: [0-9]* frames at 1280x720' "$data/err.txt" && echo "ok   drawn-in-a-window" || bad "no window was drawn"
grep -q '"event":"Player Died"' "$data/analytics-events.jsonl" 2>/dev/null && echo "ok   a-trip-through-game-over" ||
  bad "the player never went down, so no way back went through game over"

banner=56   # The banner strip's height on a 720-line screen
above=$((720 - banner))
for n in 1 2 3 4 5; do
  case $n in 1) way="pause-main-menu" ;; 2) way="game-over-main-menu" ;; *) way="round-trip-$n" ;; esac
  if [ ! -f "$shots/menu-$n.png" ]; then bad "no menu after $way"; continue; fi
  # A few pixels may stand apart where a walker in the street moved further than a frame's step;
  # a menu drawn without its pictures differs in hundreds of thousands.
  result=$(python3 "$here/same_picture.py" "$shots/menu-0.png" "$shots/menu-$n.png" --below-top $above --allow 64)
  [ "${result%% *}" == same ] && echo "ok   menu-after-$way" || bad "the menu after $way: $result"
done
if [ -f "$shots/menu-1.png" ] && [ -f "$shots/menu-5.png" ]; then
  result=$(python3 "$here/same_picture.py" "$shots/menu-1.png" "$shots/menu-5.png" --allow 64)
  [ "${result%% *}" == same ] && echo "ok   banner-strip-after-five-trips" || bad "the whole menu after five trips: $result"
fi
[ -n "${OB_E2E_SHOT:-}" ] && [ -f "$shots/menu-2.png" ] && cp "$shots/menu-2.png" "$OB_E2E_SHOT"   # To look at it
if [ $fail == 0 ]; then rm -rf "$data"; else echo "kept: $data"; fi
exit $fail
