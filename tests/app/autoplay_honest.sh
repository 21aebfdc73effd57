#!/usr/bin/env bash
# The autoplay reads the game only through its PlayerView (what a player sees, hears and remembers)
# and plays only through the input service: its source includes nothing that reaches the scene,
# calls no scene look-up, ray or path query of its own, and names the interface's objects by the
# constants the interface and its components declare, never by paths typed again.
set -u
# usage: autoplay_honest.sh [EXE] (the source folder from OB_SOURCE_DIR, else beside this script)
src=${OB_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}/src/app
fail=0
say_fail() { echo "FAIL $1"; fail=1; }
files=("$src/autoplay.cpp" "$src/autoplay.h")
allowed='^(app/autoplay\.h|app/player_view\.h|platform/core/math\.h|platform/core/time\.h|platform/input/input\.h|platform/device/service_overlay\.h|content/game_ui\.h|content/map\.h|content/menu_scene\.h|enemies/health_manager\.h|game/fund_system\.h|weapons/weapon_base\.h|weapons/shop_detector\.h)$'
for f in "${files[@]}"; do
  [ -f "$f" ] || { say_fail "missing $f"; continue; }
  while read -r inc; do
    name=${inc#*\"}; name=${name%\"*}
    [[ $inc == *\<* ]] && continue   # The standard library
    [[ $name =~ $allowed ]] || say_fail "$(basename "$f") includes $name"
  done < <(grep -E '^\s*#\s*include' "$f")
  # Code only: comments and string contents are left out of the search for calls.
  code=$(sed -E 's://.*$::' "$f")
  for word in findObject findAllWithTag findWithTag findComponent getComponent rootObjects 'Physics::' 'Camera' 'Engine::' \
              NavigationSystem GameObject 'transform()' loadTuning tuningPath 'Ref<'; do
    if grep -nF -- "$word" <<<"$code" >/dev/null; then say_fail "$(basename "$f") uses $word: $(grep -nF -- "$word" <<<"$code" | head -1)"; fi
  done
  if grep -nE '"(UI|ServiceOverlay|Map)/' "$f" >/dev/null; then say_fail "$(basename "$f") retypes a path: $(grep -nE '"(UI|ServiceOverlay|Map)/' "$f" | head -1)"; fi
done
# The view names its paths by the same constants.
if grep -nE '"(UI|ServiceOverlay|Map)/' "$src/player_view.cpp" >/dev/null; then say_fail "player_view.cpp retypes a path"; fi
[ $fail == 0 ] && echo "ok   the autoplay reads only its player view and plays only through the input"
exit $fail
