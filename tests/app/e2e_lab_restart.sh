#!/usr/bin/env bash
# Restarting the game after mission 4 starts the player in the laboratory, seen from outside:
# the bot's trace of where the player's eye is once play begins (OB_AUTOPLAY_TRACE) and the
# game's "In Lab" log line before any enemy is down. A store before mission 4 starts in the
# street, so the check tells the two apart.
#
# Short form (the default run): the stores are set up as a player's would stand, and each restart
# plays 15 seconds of game time (--frames). A store:
#   after-mission-4   "Level" 5, "LabUnlocked" 1 and the rest of the progress of missions 1 to 4
#   before-mission-4  "Level" 4, the laboratory still shut
#   later-mission     "Level" 7 with the laboratory open
# Long form (OB_E2E_REAL_PLAY=1, label "long", skipped unless OB_LONG is set): the bot plays
# missions 1 to 4 from a fresh store, the process is started again, the start is checked the
# same way, and the bridge fight must complete mission 5 (the bot's mission line). The events
# of the whole play are then listed by e2e_checks.sh (not required here: a short play need not
# hold them all).
set -u
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
real=${OB_E2E_REAL_PLAY:-0}
if [ "$real" == 1 ] && [ -z "${OB_LONG:-}" ]; then echo "skipped: set OB_LONG=1"; exit 77; fi
if ! command -v sqlite3 >/dev/null 2>&1; then echo "SKIP: sqlite3 is not installed (scripts/setup installs it)"; exit 77; fi
work=$(mktemp -d)
fail=0
bad() { echo "FAIL $1"; fail=1; }

# The two player starts of the map, x and z: the street and just inside the laboratory's door.
street=(0 -48)
lab=(-30 26)

# start_place ERR_FILE: "lab", "street" or "none" from the first trace line in play; prints the
# eye position after it.
start_place() {
  local line x z
  line=$(grep -m1 '^autoplay trace: .* eye=(' "$1")
  [ -z "$line" ] && { echo "none"; return; }
  read -r x z < <(sed -E 's/.* eye=\(([-0-9.]+) [-0-9.]+ ([-0-9.]+)\).*/\1 \2/' <<<"$line")
  awk -v x="$x" -v z="$z" -v sx="${street[0]}" -v sz="${street[1]}" -v lx="${lab[0]}" -v lz="${lab[1]}" 'BEGIN {
    ds = (x - sx) ^ 2 + (z - sz) ^ 2; dl = (x - lx) ^ 2 + (z - lz) ^ 2
    printf "%s at (%.1f, %.1f)\n", (dl < ds && dl < 100 ? "lab" : ds < dl && ds < 100 ? "street" : "elsewhere"), x, z }'
}

# "In Lab" is logged when the player stands in the laboratory; at a laboratory start that is
# before the first enemy is down.
in_lab_before_kills() {
  awk '/^In Lab$/ { print "yes"; exit } /^Play Death Sound$/ { print "no"; exit } END { }' "$1" | grep -q yes
}

# restart NAME DATA WANT [ARGS...]: one process on DATA, then checks its start against WANT.
restart() {
  local name=$1 data=$2 want=$3
  shift 3
  local t0 status place
  t0=$(date +%s)
  OB_AUTOPLAY_TRACE=1 "$exe" --headless --seed 7 --data-dir "$data" "$@" >"$data/run.txt" 2>"$data/err.txt"
  status=$?
  place=$(start_place "$data/err.txt")
  echo "     $name: started $place, exit $status, $(( $(date +%s) - t0 )) s of wall time"
  if [ "${place%% *}" == "$want" ]; then echo "ok   $name-starts-in-the-$want"; else bad "$name started $place, wanted the $want"; fi
  if [ "$want" == lab ]; then
    in_lab_before_kills "$data/err.txt" && echo "ok   $name-in-lab-logged-first" || bad "$name: no \"In Lab\" log line before the first kill"
  else
    ! in_lab_before_kills "$data/err.txt" && echo "ok   $name-not-in-lab" || bad "$name: \"In Lab\" was logged before the first kill"
  fi
  return $status
}

# store DATA KEY=VALUE...: a settings store holding just these keys, as the game writes them.
store() {
  local data=$1 rows="" kv
  shift
  mkdir -p "$data"
  for kv in "$@"; do rows+="${rows:+,}('${kv%%=*}',${kv#*=})"; done
  sqlite3 "$data/settings.db" "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID; INSERT INTO settings VALUES $rows;"
}

if [ "$real" != 1 ]; then
  # What missions 1 to 4 leave behind in a real play (difficulty raised twice, two new-creature
  # cues, the first extra gun unlocked).
  progress=(Firstplay=1 Guns=1 NewCreature-1=1 ZombieHP=120.0 ZombieSpeed=1.8)
  store "$work/after" "${progress[@]}" Level=5 MenuLevel=5 LabUnlocked=1 NewCreature-2=1 Difficulty=4
  store "$work/before" Firstplay=1 Guns=1 NewCreature-1=1 Difficulty=1 ZombieHP=110.0 ZombieSpeed=1.4 Level=4 MenuLevel=4
  store "$work/later" "${progress[@]}" Level=7 MenuLevel=7 LabUnlocked=1 NewCreature-2=1 NewCreature-3=1 Difficulty=7
  # Each run stops on --frames before its mission is played: exit 3, the autoplay's "stopped".
  for row in "after-mission-4 after lab" "before-mission-4 before street" "later-mission later lab"; do
    read -r name folder want <<<"$row"
    restart "$name" "$work/$folder" "$want" --autoplay-missions 1 --frames 900
    status=$?
    [ $status == 3 ] || bad "$name: exit $status, wanted 3 (stopped by --frames)"
  done
  # The laboratory start leaves the stored mission as it was.
  level=$(sqlite3 "$work/after/settings.db" "select value from settings where key='Level'")
  [ "$level" == 5 ] && echo "ok   stored-mission-unchanged" || bad "the restart changed \"Level\" to '$level'"
else
  data=$work/play
  mkdir -p "$data"
  t0=$(date +%s)
  "$exe" --headless --autoplay-missions 4 --seed 6 --data-dir "$data" >"$data/first.txt" 2>"$data/first-err.txt"
  status=$?
  echo "     missions 1 to 4: exit $status, $(( $(date +%s) - t0 )) s of wall time"
  grep '^autoplay: \(mission\|stuck\|done\|stopped\)' "$data/first.txt"
  lines=$(grep -c '^autoplay: mission [1-4] done' "$data/first.txt")
  [ $status == 0 ] && [ "$lines" == 4 ] && echo "ok   missions-1-to-4-played" || bad "missions 1 to 4: exit $status, $lines mission lines"
  level=$(sqlite3 "$data/settings.db" "select value from settings where key='Level'")
  lab_open=$(sqlite3 "$data/settings.db" "select value from settings where key='LabUnlocked'")
  [ "$level" == 5 ] && [ "$lab_open" == 1 ] && echo "ok   store-after-mission-4" || bad "after mission 4 the store holds Level '$level', LabUnlocked '$lab_open'"
  if [ $fail == 0 ]; then
    t0=$(date +%s)
    restart restart-after-mission-4 "$data" lab --autoplay-missions 1
    status=$?
    cat "$data/first.txt" "$data/run.txt" >"$data/all.txt"
    grep '^autoplay: \(mission\|stuck\|done\|stopped\)' "$data/run.txt"
    [ $status == 0 ] && echo "ok   restart-exits-0" || bad "the restarted run exited $status"
    grep -q '^BridgeTrigger$' "$data/err.txt" && echo "ok   bridge-fight-started" || bad "the bridge fight never started"
    grep -q '^autoplay: mission 5 done' "$data/run.txt" && echo "ok   bridge-fight-completes-mission-5" || bad "mission 5 was not completed"
    # The play's events, for the record; the whole-game run requires them (e2e_full_run.sh).
    mv "$data/all.txt" "$data/run.txt"
    bash "$here/e2e_checks.sh" "$data" death revive money-purchase video-purchase | sed 's/^FAIL/note/'
  fi
fi
if [ $fail == 0 ]; then rm -rf "$work"; else echo "kept: $work"; fi
exit $fail
