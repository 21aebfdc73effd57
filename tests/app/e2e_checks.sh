#!/usr/bin/env bash
# Counts, from outside the game, what happened in a run on a data folder: from the analytics
# files, the stored keys (settings.db), the log files and the bot's own output (run.txt, when
# the caller saved the run's standard output there). One ok/FAIL line an event, with its counts.
#
# usage: e2e_checks.sh DATA_DIR [EVENT...]
#   EVENT: death revive money-purchase video-purchase; none given: all four must have happened.
#   Events not asked for are still counted and shown ("note"), so a run shows everything it did.
# Exit status: 0 when every asked-for event happened at least once, 1 otherwise, 2 on bad usage.
#
# Where each one is seen:
#   death           the analytics events "Player Died" (and the custom "Player Dead")
#   revive          the analytics event "Revived using Rewarded Ad", with the advertising
#                   service's "RV_revive 1" reward line in the log
#   video-purchase  the stored "reward_Upgrade" (written 0 after every purchase paid by a video),
#                   with the "Upgrade: video purchase" lines in the log
#   money-purchase  the game keeps no trace of it (no analytics event, no stored key, no log
#                   line); a player sees the fund drop. Counted from run.txt: a line of the bot
#                   "autoplay: bought ... with money ...", or the fund its mission lines show
#                   falling from one mission to the next within one process. The fund only rises
#                   with kills and only falls with a purchase, but a game over restarts the scene
#                   and its fund, so a fall counts only into a mission the bot played without a
#                   death, or in a run where every death was revived.
set -u
if [ $# -lt 1 ] || [ ! -d "$1" ]; then
  echo "usage: e2e_checks.sh DATA_DIR [death|revive|money-purchase|video-purchase ...]" >&2
  exit 2
fi
data=$1
shift
all=(death revive money-purchase video-purchase)
wanted=("$@")
[ ${#wanted[@]} == 0 ] && wanted=("${all[@]}")
for w in "${wanted[@]}"; do
  case " ${all[*]} " in *" $w "*) ;; *) echo "e2e_checks: no event '$w'" >&2; exit 2 ;; esac
done

# count_event FILE NAME: lines of an analytics file whose event is exactly NAME.
count_event() {
  [ -f "$data/$1" ] || { echo 0; return; }
  grep -c "^{\"event\":\"$2\"," "$data/$1"
}
# count_log TEXT: lines of the log files (the current one and the one rotated away) holding TEXT,
# a run of identical lines counted by its "(repeated N times)".
count_log() {
  local n=0 f
  for f in "$data/outbreak.log.1" "$data/outbreak.log"; do
    [ -f "$f" ] && n=$((n + $(awk -v t="$1" 'index($0, t) { n++; last = 1; next }
      /^\(repeated [0-9]+ times\)$/ { if (last) n += $2 } { last = 0 } END { print n + 0 }' "$f")))
  done
  echo $n
}
stored() {
  command -v sqlite3 >/dev/null 2>&1 && [ -f "$data/settings.db" ] || return 0
  sqlite3 "$data/settings.db" "select value from settings where key='$1'" 2>/dev/null
}

died=$(count_event analytics-events.jsonl "Player Died")
dead=$(count_event analytics-custom.jsonl "Player Dead")
revived=$(count_event analytics-events.jsonl "Revived using Rewarded Ad")
revive_rewards=$(count_log "RV_revive 1")
reward_upgrade=$(stored reward_Upgrade)
video_lines=$(count_log "Upgrade: video purchase")
switch_gun=$(stored SwitchGun)
money_lines=0
fund_falls=0
clean_falls=0
if [ -f "$data/run.txt" ]; then
  money_lines=$(grep -c '^autoplay: bought .*with money' "$data/run.txt")
  # Each process ends with one summary line (done, stuck or stopped); a new one starts at no fund.
  # Prints the falls into missions without a death, then all falls.
  read -r clean_falls fund_falls < <(awk '
    BEGIN { prev = -1 }
    /^autoplay: (done|stuck|stopped):/ { prev = -1; next }
    /^autoplay: mission [0-9]+ done in .*"Fund: -?[0-9]+ \$"/ {
      match($0, /"Fund: -?[0-9]+ \$"/); f = substr($0, RSTART + 7, RLENGTH - 10) + 0
      match($0, /deaths [0-9]+/); d = substr($0, RSTART + 7, RLENGTH - 7) + 0
      if (prev >= 0 && f < prev) { all++; if (d == 0) clean++ }
      prev = f
    }
    END { print clean + 0, all + 0 }' "$data/run.txt")
fi
game_overs=$((died - revived))

declare -A happened detail
happened[death]=$([ "$died" -gt 0 ] && [ "$dead" -gt 0 ] && echo 1 || echo 0)
detail[death]="\"Player Died\" x$died, \"Player Dead\" x$dead"
# A revive needs a death before it, and the video's reward behind it.
happened[revive]=$([ "$revived" -gt 0 ] && [ "$revived" -le "$died" ] && [ "$revive_rewards" -gt 0 ] && echo 1 || echo 0)
detail[revive]="\"Revived using Rewarded Ad\" x$revived, \"RV_revive 1\" rewards in the log x$revive_rewards"
happened[video-purchase]=$([ "$reward_upgrade" == 0 ] && echo 1 || echo 0)
detail[video-purchase]="stored reward_Upgrade '${reward_upgrade}', \"Upgrade: video purchase\" x$video_lines in the log, stored SwitchGun '${switch_gun}'"
happened[money-purchase]=$({ [ "$money_lines" -gt 0 ] || [ "$clean_falls" -gt 0 ] || { [ "$fund_falls" -gt 0 ] && [ "$game_overs" -le 0 ]; }; } && echo 1 || echo 0)
detail[money-purchase]="\"autoplay: bought ... with money\" x$money_lines in run.txt; the fund fell between mission lines x$fund_falls (into a mission without a death x$clean_falls), deaths not revived $game_overs"

fail=0
for e in "${all[@]}"; do
  case " ${wanted[*]} " in
    *" $e "*) if [ "${happened[$e]}" == 1 ]; then echo "ok   $e (${detail[$e]})"; else echo "FAIL $e (${detail[$e]})"; fail=1; fi ;;
    *) echo "note $e $([ "${happened[$e]}" == 1 ] && echo happened || echo "did not happen") (${detail[$e]})" ;;
  esac
done
exit $fail
