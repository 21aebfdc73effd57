#!/usr/bin/env bash
# The executable's command line: help, bad options, and short headless runs in fresh data folders:
# the data folder's checks, one game a data folder, failed screenshot writes (a full device, a
# FIFO, a file-size limit), a damaged tuning file refusing the game, start-up lines in
# the log file, and the sanitizer build's own leak suppressions.
set -u
exe=$1
fail=0
check() {  # check NAME EXPECTED_STATUS COMMAND...
  local name=$1 want=$2; shift 2
  "$@" >/tmp/outbreak-app-test.$$ 2>&1
  local got=$?
  if [ "$got" != "$want" ]; then
    echo "FAIL $name: exit $got, wanted $want"; cat /tmp/outbreak-app-test.$$; fail=1
  else
    echo "ok   $name"
  fi
}
data=$(mktemp -d)
check help 0 "$exe" --help
check unknown-option 2 "$exe" --bogus
check frames-needs-a-number 2 "$exe" --frames lots
check bad-size 2 "$exe" --size 12by7
check short-headless-run 0 "$exe" --headless --frames 30 --seed 3 --data-dir "$data"
check demo-scene 0 "$exe" --headless --demo --frames 10 --data-dir "$data"
check menu-opened-on-settings 0 "$exe" --headless --menu-panel settings --frames 10 --data-dir "$data"
check unknown-menu-panel 2 "$exe" --menu-panel shop
grep -q -- '--headless' <("$exe" --help) || { echo "FAIL help text lacks --headless"; fail=1; }
say_fail() { echo "FAIL $1"; fail=1; }
run() { "$exe" --headless "$@" >/tmp/outbreak-app-test.$$ 2>&1; }

# Options that are empty, out of range or name the wrong thing.
check empty-screenshot 2 "$exe" --headless --frames 1 --data-dir "$data" --screenshot ""
check empty-data-dir 2 "$exe" --headless --frames 1 --data-dir ""
touch "$data/a-file"
check data-dir-is-a-file 2 "$exe" --headless --frames 1 --data-dir "$data/a-file"
check largest-seed 0 "$exe" --headless --frames 1 --data-dir "$data" --seed 18446744073709551615
check seed-past-64-bits 2 "$exe" --headless --frames 1 --data-dir "$data" --seed 18446744073709551616
check negative-seed 2 "$exe" --headless --frames 1 --data-dir "$data" --seed -1
check missing-data-dir-is-made 0 "$exe" --headless --frames 1 --data-dir "$data/new/deeper"
[ -f "$data/new/deeper/settings.db" ] || say_fail "the missing data folder was not made and used"
long="$data"; for i in 1 2 3 4 5 6; do long="$long/$(printf 'd%.0s' $(seq 100))"; done
run --frames 1 --data-dir "$long"; status=$?
if [ $status != 2 ] || ! grep -q "too long" /tmp/outbreak-app-test.$$; then
  say_fail "a data folder too long for the settings file: exit $status"; cat /tmp/outbreak-app-test.$$
else echo "ok   data-dir-too-long"; fi

# Screenshots that cannot be written fail the run, and leave no half file.
check screenshot-to-a-full-device 1 "$exe" --headless --frames 1 --data-dir "$data" --screenshot /dev/full
# A FIFO is refused at once with its kind named (nothing reads it: a blocking open would wait for ever).
mkfifo "$data/shot-fifo"
check screenshot-to-a-fifo 1 timeout 60 "$exe" --headless --frames 1 --data-dir "$data" --screenshot "$data/shot-fifo"
grep -q "shot-fifo is a FIFO, not a file" /tmp/outbreak-app-test.$$ || say_fail "the refused FIFO is not named as one"
( ulimit -f 1; "$exe" --headless --frames 1 --size 640x480 --data-dir "$data" --screenshot "$data/cut.png" ) \
  >/tmp/outbreak-app-test.$$ 2>&1; status=$?
if [ $status == 0 ] || [ -e "$data/cut.png" ] || ls -a "$data" | grep -q 'cut.png.tmp'; then
  say_fail "a screenshot past the file-size limit: exit $status"; ls -la "$data"; cat /tmp/outbreak-app-test.$$
else echo "ok   screenshot-past-the-file-size-limit"; fi

# A damaged tuning file in an installed copy (the executable in bin/, its data in share/outbreak/):
# one content error naming the file and line, and the game refuses to start the game scene (exit
# 6) instead of playing it with no enemies, from the command line and under the autoplay.
inst=$(mktemp -d)
mkdir -p "$inst/bin" "$inst/share/outbreak"
cp "$exe" "$inst/bin/outbreak"
cp -r "${OB_SOURCE_DIR:-$(dirname "$0")/../..}/src/content/voices" "$inst/share/outbreak/"
printf '{\n  "guns": [\n    { "weaponName": "Glock", \n' > "$inst/share/outbreak/tuning.json"
for how in "--scene 1 --frames 30" "--autoplay-missions 1"; do
  # shellcheck disable=SC2086
  "$inst/bin/outbreak" --headless $how --data-dir "$inst/saves" >/tmp/outbreak-app-test.$$ 2>&1; status=$?
  errors=$(grep -c "content error" "$inst/saves/outbreak.log")
  if [ $status != 6 ] || [ "$errors" != 1 ] || ! grep -q "cannot start: $inst/share/outbreak/tuning.json:4: " /tmp/outbreak-app-test.$$; then
    say_fail "a damaged tuning file with $how: exit $status, $errors content errors"; cat /tmp/outbreak-app-test.$$ | tail -5
  else echo "ok   damaged-tuning-refuses-the-game ($how)"; fi
  rm -rf "$inst/saves"
done

# Warnings of start-up reach the log file: a damaged settings file is moved aside before it opens.
early=$(mktemp -d)
echo "not a settings file" > "$early/settings.db"
run --frames 1 --data-dir "$early"
grep -q "kept as" "$early/outbreak.log" || say_fail "the start-up warning is missing from the log file"

# One game a data folder: a second one says so and quits without touching the folder.
busy=$(mktemp -d)
"$exe" --headless --frames 100000000 --data-dir "$busy" >/dev/null 2>&1 &
first=$!
for _ in $(seq 200); do [ -f "$busy/outbreak.log" ] && break; sleep 0.05; done
run --frames 1 --data-dir "$busy"; status=$?
if [ $status != 1 ] || ! grep -q "another game is running" /tmp/outbreak-app-test.$$; then
  say_fail "a second game on the data folder: exit $status"; cat /tmp/outbreak-app-test.$$
else echo "ok   second-game-on-the-folder"; fi
kill "$first" 2>/dev/null; wait "$first" 2>/dev/null

# A sanitizer build carries its own leak suppressions (a run by hand reports what the tests do).
if nm "$exe" 2>/dev/null | grep -q ' __asan_init'; then
  nm "$exe" | grep -q ' T __lsan_default_suppressions' || say_fail "the sanitizer build carries no leak suppressions"
fi
rm -rf "$data" "$early" "$busy" "$inst" /tmp/outbreak-app-test.$$
exit $fail
