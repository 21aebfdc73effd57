#!/usr/bin/env bash
# End to end in the window, under a virtual X server: the autoplay plays mission 1 from a fresh
# store through the drawn interface and quits with status 0, and a screenshot taken 30 seconds
# into the run shows the game in play as a player sees it: the window's size, a shaded 3D scene
# (many colours), the status panel at the top left with its green health line and yellow level
# and fund lines, and the aiming cross in the middle with no pop-up over it.
# Skips (77) when Xvfb is not installed.
set -u
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1; then
  echo "SKIP: Xvfb is not installed (scripts/setup installs it)"
  exit 77
fi
# Mesa's software rasteriser threads make LeakSanitizer's exit-time scan crash now and then
# (as in tests/app/screenshot.sh); the headless end-to-end runs keep the leak check.
export ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
data=$(mktemp -d)
shot=$data/in-play.png
fail=0
bad() { echo "FAIL $1"; fail=1; }

# --screenshot-at: refused without a screenshot or with a bad time; a run shorter than the time
# writes its last frame instead.
while read -r name args; do
  # shellcheck disable=SC2086
  "$exe" --headless --frames 1 --data-dir "$data" $args >/dev/null 2>&1
  [ $? == 2 ] && echo "ok   refuses-$name" || bad "--screenshot-at: $name was not refused"
done <<ROWS
no-screenshot --screenshot-at 5
negative-time --screenshot $data/x.png --screenshot-at -1
not-a-number --screenshot $data/x.png --screenshot-at soon
ROWS
xvfb-run -a -s "-screen 0 1280x1024x24" "$exe" --frames 20 --size 320x180 --data-dir "$data" \
  --screenshot "$data/short.png" --screenshot-at 1000 >/dev/null 2>&1
status=$?
if [ $status == 0 ] && [ -f "$data/short.png" ]; then echo "ok   short-run-writes-its-last-frame"
else bad "a run shorter than --screenshot-at exited $status without its screenshot"; fi
rm -rf "${data:?}"/*   # The play below starts from a fresh store

start=$(date +%s)
xvfb-run -a -s "-screen 0 1280x1024x24" "$exe" --autoplay-missions 1 --seed 7 --data-dir "$data" --size 1280x720 \
  --screenshot "$shot" --screenshot-at 30 >"$data/run.txt" 2>"$data/err.txt"
status=$?
echo "window run: $(( $(date +%s) - start )) s of wall time"
grep '^autoplay:' "$data/run.txt"
if [ $status != 0 ]; then
  bad "the window run exited $status"; tail -20 "$data/err.txt"
else echo "ok   window-run-exits-0"; fi
# A real window, not the headless fallback.
if grep -q '^window: [0-9]* frames at 1280x720' "$data/err.txt"; then echo "ok   drawn-in-a-window"
else bad "no window was drawn (headless fallback?)"; fi
if grep -q '^autoplay: mission 1 done in' "$data/run.txt"; then echo "ok   mission-1-done"; else bad "mission 1 was not completed"; fi
if grep -q '^autoplay: stuck' "$data/run.txt"; then bad "the bot got stuck"; fi

if [ ! -f "$shot" ]; then
  bad "no screenshot was written"
else
  report=$(python3 - "$here" "$shot" <<'EOF'
import sys
from collections import Counter
sys.path.insert(0, sys.argv[1])
from png_info import read_png

width, height, channels, rows = read_png(sys.argv[2])


def region(x0, y0, x1, y1):
    seen = Counter()
    for y in range(y0, y1):
        row = rows[y]
        for x in range(x0, x1):
            seen[tuple(row[x * channels:x * channels + 3])] += 1
    return seen


everything = region(0, 0, width, height)
panel = region(20, 16, 350, 192)                     # The status panel: health, level, experience, fund
world = region(width // 4, height // 4, width * 3 // 4, height * 3 // 4)
total = sum(panel.values())
dark = sum(n for (r, g, b), n in panel.items() if max(r, g, b) < 100)   # Translucent: the sky or a wall shows through
yellow = sum(n for (r, g, b), n in panel.items() if r > 200 and 150 < g < 235 and b < 120)
green = sum(n for (r, g, b), n in panel.items() if g > 180 and r < 170 and b < 170)
# The aiming cross in the middle of the screen: four light strokes round an empty middle (their
# length changes with the gun's spread), covered by every pop-up.
def whitish(x, y):
    p = rows[y][x * channels:x * channels + 3]
    return min(p) > 190 and max(p) - min(p) < 30


cx, cy = width // 2, height // 2
arms = [sum(whitish(x, y) for x, y in stroke) for stroke in (
    [(x, y) for x in range(cx - 30, cx - 6) for y in range(cy - 2, cy + 2)],     # left
    [(x, y) for x in range(cx + 6, cx + 30) for y in range(cy - 2, cy + 2)],     # right
    [(x, y) for y in range(cy - 30, cy - 6) for x in range(cx - 2, cx + 2)],     # up
    [(x, y) for y in range(cy + 6, cy + 30) for x in range(cx - 2, cx + 2)])]    # down
gap = sum(whitish(x, y) for x in range(cx - 4, cx + 4) for y in range(cy - 4, cy + 4))
checks = [
    ("size", width == 1280 and height == 720 and channels == 3, "%dx%d, %d channels" % (width, height, channels)),
    ("many-colours", len(everything) >= 1000, "%d colours" % len(everything)),
    ("not-one-colour", everything.most_common(1)[0][1] < width * height // 2, "top colour covers %d pixels" % everything.most_common(1)[0][1]),
    ("status-panel", dark * 10 >= total * 6, "%d of %d panel pixels dark" % (dark, total)),
    ("fund-and-level-text", yellow >= 300, "%d yellow pixels" % yellow),
    ("health-text", green >= 300, "%d green pixels" % green),
    ("aiming-cross", min(arms) >= 6 and gap == 0, "strokes of %s light pixels, %d in the middle" % (arms, gap)),
    # A flat fill gives a handful of colours; a lit wall seen from close by still gives over a
    # hundred (the bot may stand at one when the screenshot is taken).
    ("shaded-world", len(world) >= 100, "%d colours in the middle" % len(world)),
]
for name, ok, detail in checks:
    print("%s screenshot-%s (%s)" % ("ok  " if ok else "FAIL", name, detail))
EOF
  )
  echo "$report"
  if [ -z "$report" ] || grep -q '^FAIL' <<<"$report"; then fail=1; fi
fi
[ -n "${OB_E2E_SHOT:-}" ] && [ -f "$shot" ] && cp "$shot" "$OB_E2E_SHOT"   # To look at it: OB_E2E_SHOT=FILE
# A failed run keeps its folder (the screenshot, the log) for a look.
if [ $fail == 0 ]; then rm -rf "$data"; else echo "kept: $data"; fi
exit $fail
