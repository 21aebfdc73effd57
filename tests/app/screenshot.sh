#!/usr/bin/env bash
# The window build under a virtual X server: it draws the main menu, writes the last frame as a
# PNG of the window's size with three channels and a real picture in it (many colours), and fails
# when the file cannot be written. The headless build writes a capture of the same size too.
# Skips (exit 0) only when Xvfb is not installed.
set -u
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1; then
  echo "SKIP: Xvfb is not installed (scripts/setup installs it)"
  exit 0
fi
out=$(mktemp -d)
# Mesa's software rasteriser threads make LeakSanitizer's exit-time scan crash now and then; the
# headless runs in tests/app/headless.sh keep the leak check for the whole game.
export ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
trap 'rm -rf "$out"' EXIT
fail=0
say() { echo "$1"; }
bad() { echo "FAIL $1"; [ -f "$out/log" ] && sed 's/^/    /' "$out/log"; fail=1; }

window() {  # window ARGS...: the executable in a fresh virtual display, output in $out/log
  xvfb-run -a -s "-screen 0 1280x1024x24" "$exe" --data-dir "$out" "$@" >"$out/log" 2>&1
}

# 1. A windowed run writes a real picture.
window --frames 40 --size 640x360 --screenshot "$out/shot.png"
status=$?
if [ $status -ne 0 ]; then
  bad "windowed run exited $status"
elif ! grep -q "OpenGL" "$out/log"; then
  bad "no OpenGL window was opened"
elif [ ! -f "$out/shot.png" ]; then
  bad "no screenshot written"
else
  read -r w h channels colours < <(python3 "$here/png_info.py" "$out/shot.png")
  if [ "$w" != 640 ] || [ "$h" != 360 ]; then bad "screenshot is ${w}x${h}, not 640x360"; fi
  if [ "$channels" != 3 ]; then bad "screenshot has $channels channels, not 3"; fi
  if [ "$colours" -le 200 ]; then bad "screenshot has only $colours colours: nothing was drawn"; fi
  [ $fail -eq 0 ] && say "ok   windowed screenshot: ${w}x${h}, $channels channels, $colours colours"
fi

# 2. A screenshot that cannot be written makes the run fail.
window --frames 2 --size 320x180 --screenshot "$out/missing/folder/shot.png"
status=$?
if [ $status -eq 0 ]; then bad "an unwritable screenshot still exited 0"; else say "ok   unwritable screenshot fails the run"; fi

# 3. No frame at all: the picture of the window's size all the same.
window --frames 0 --size 320x180 --screenshot "$out/none.png"
status=$?
if [ $status -ne 0 ] || [ ! -f "$out/none.png" ]; then
  bad "a windowed run of no frames exited $status without a screenshot"
else
  read -r w h channels colours < <(python3 "$here/png_info.py" "$out/none.png")
  if [ "$w" != 320 ] || [ "$h" != 180 ]; then bad "the screenshot of no frames is ${w}x${h}"; else say "ok   windowed screenshot of no frames"; fi
fi

# 4. Headless: the window's size, cleared to the camera's colour.
"$exe" --headless --frames 5 --size 320x200 --data-dir "$out" --screenshot "$out/headless.png" >"$out/log" 2>&1
status=$?
if [ $status -ne 0 ] || [ ! -f "$out/headless.png" ]; then
  bad "headless screenshot run exited $status"
else
  read -r w h channels colours < <(python3 "$here/png_info.py" "$out/headless.png")
  if [ "$w" != 320 ] || [ "$h" != 200 ] || [ "$channels" != 3 ] || [ "$colours" != 1 ]; then
    bad "headless screenshot is ${w}x${h}, $channels channels, $colours colours; wanted 320x200, 3, 1"
  else
    say "ok   headless screenshot: ${w}x${h}, $channels channels, one clear colour"
  fi
fi
exit $fail
