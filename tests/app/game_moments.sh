#!/usr/bin/env bash
# The --game-moment jumps, headless, a second into the game scene, each in a fresh data folder:
# each reaches the game through the operations play uses, so what it leaves is what play leaves.
set -u
exe=$1
fail=0
say() { if [ "$2" == 1 ]; then echo "ok   $1"; else echo "FAIL $1 ($3)"; fail=1; fi; }
# moment LEVEL NAME: runs three seconds from the stored mission LEVEL; leaves the folder in $data.
moment() {
  data=$(mktemp -d)
  "$exe" --headless --scene 1 --level "$1" --game-moment "$2" --frames 180 --data-dir "$data" >"$data/run.txt" 2>&1
  status=$?
}
stored_level() { sqlite3 "$data/settings.db" "select value from settings where key='Level'"; }

# name level moment expected-level: "complete" wins the mission as its kills would (or, where
# kills complete nothing, by completing it), so the next mission is stored.
while read -r name level expected; do
  moment "$level" complete
  got=$(stored_level)
  say "complete-$name" "$([ "$status" == 0 ] && [ "$got" == "$expected" ] && echo 1)" "exit $status, Level $got, wanted $expected"
  rm -rf "$data"
done <<'TABLE'
first-mission 1 2
by-kills 2 3
bridge-mission 5 6
endless 11 11
TABLE

moment 5 bridge   # The player stands at the bridge's trigger: the fight starts
say bridge-starts-the-fight "$(grep -q '^BridgeTrigger$' "$data/run.txt" && grep -q '^Cam Zoom$' "$data/run.txt" && echo 1)" \
  "no bridge fight in the log"
rm -rf "$data"
moment 2 down     # Struck down: the game-over sequence runs
say down-ends-the-game "$(grep -q 'Player Dead' "$data"/analytics-custom.jsonl 2>/dev/null && echo 1)" "no death recorded"
rm -rf "$data"
for m in pause shop dry; do
  moment 2 "$m"
  say "$m-runs" "$([ "$status" == 0 ] && echo 1)" "exit $status"
  rm -rf "$data"
done
exit $fail
