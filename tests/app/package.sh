#!/usr/bin/env bash
# The Debian package: made by CPack from this build (or the one OB_PACKAGE_DEB names), unpacked
# with dpkg -x into a fresh folder, and the unpacked game made to play mission 1 (the autoplay)
# from there with the source tree out of reach (an empty folder laid over it in a private mount
# namespace): it must find all its data beside itself and keep its saves in the --data-dir folder.
# Without mount namespaces (unshare refused) the rest is checked and the test ends skipped.
set -u
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$(dirname "$exe")" && pwd)
source=${OB_SOURCE_DIR:-$(cd "$here/../.." && pwd)}
cpack=${OB_CPACK:-cpack}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
ok() { echo "ok   $1"; }
bad() { echo "FAIL $1"; fail=1; }

# 1. The package is made (or given).
if [ -n "${OB_PACKAGE_DEB:-}" ]; then
  deb=$OB_PACKAGE_DEB
  [ -f "$deb" ] || { bad "no package at $deb"; exit 1; }
else
  if ! "$cpack" --config "$build/CPackConfig.cmake" -B "$tmp/cpack" -D CPACK_OUTPUT_FILE_PREFIX="$tmp/out" \
       >"$tmp/cpack.log" 2>&1; then
    bad "cpack failed"; sed 's/^/    /' "$tmp/cpack.log"; exit 1
  fi
  debs=("$tmp"/out/*.deb)
  if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then bad "cpack made ${#debs[@]} packages, not one"; exit 1; fi
  deb=${debs[0]}
fi
ok "package made: $(basename "$deb")"

# 2. Its dependencies are the Debian runtime packages of what the game links and loads.
depends=$(dpkg-deb -f "$deb" Depends)
for p in libsdl2-2.0-0 libbullet librecast1 libsqlite3-0 libstdc++6 fonts-dejavu-core libgl1 libegl1 libgles2; do
  grep -q "\b$p" <<<"$depends" || bad "Depends lacks $p: $depends"
done
grep -q -- "-dev\b" <<<"$depends" && bad "Depends names a development package: $depends"
[ "$(dpkg-deb -f "$deb" Package)" = outbreak ] || bad "the package is not called outbreak"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || bad "the package is not in the games section"
ok "depends: $depends"

# 3. Unpacked: the executable, the data folder with every data file, the menu entry and the icons.
root=$tmp/root
dpkg -x "$deb" "$root" || { bad "dpkg -x failed"; exit 1; }
[ -x "$root/usr/bin/outbreak" ] || bad "no executable at usr/bin/outbreak"
[ -d "$root/usr/share/outbreak" ] || bad "no data folder at usr/share/outbreak"
shopt -s nullglob
for f in "$source"/src/content/*.json "$source"/src/content/voices/*.wav; do
  rel=${f#"$source/src/content/"}
  cmp -s "$f" "$root/usr/share/outbreak/$rel" || bad "data file $rel is not installed as it stands in the source"
done
desktop=$root/usr/share/applications/outbreak.desktop
if [ ! -f "$desktop" ]; then
  bad "no menu entry at usr/share/applications/outbreak.desktop"
else
  for line in "Type=Application" "Exec=outbreak" "Icon=outbreak" "Categories=Game;ActionGame;"; do
    grep -qx "$line" "$desktop" || bad "the menu entry lacks $line"
  done
  if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$desktop" || bad "desktop-file-validate refuses the menu entry"
  fi
fi
for size in 16 32 48 64 128 256; do
  icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/outbreak.png
  if [ ! -f "$icon" ]; then bad "no ${size} px icon"; continue; fi
  read -r w h channels colours < <(python3 "$here/png_info.py" "$icon")
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || bad "the ${size} px icon is ${w}x${h}"
  [ "$colours" -gt 20 ] || bad "the ${size} px icon has only $colours colours"
done
[ $fail -eq 0 ] && ok "unpacked: executable, data folder, menu entry, six icons"

# 4. The unpacked game plays mission 1 from there, with the source tree out of reach, and finds
#    its data there. "hidden CMD..." runs CMD in a private mount namespace where an empty folder
#    lies over the source tree (as root, or as a user through a user namespace).
hider='mount -t tmpfs -o size=1m outbreak-hidden "$1" || exit 90; [ -e "$1/src/content/tuning.json" ] && exit 91; shift; exec "$@"'
how=
for u in "unshare --mount --propagation private" "unshare --map-root-user --mount --propagation private"; do
  if $u sh -c "$hider" hide "$source" true >/dev/null 2>&1; then how=$u; break; fi
done
hidden() { if [ -n "$how" ]; then $how sh -c "$hider" hide "$source" "$@"; else "$@"; fi; }
[ -n "$how" ] && ok "the source tree is hidden from the game ($how)" || echo "skip hiding the source tree: unshare is refused here"

saves=$tmp/saves
mkdir -p "$saves"
(cd "$tmp" && hidden "$root/usr/bin/outbreak" --headless --autoplay-missions 1 --seed 7 --data-dir "$saves") >"$tmp/run.log" 2>&1
status=$?
log=$saves/outbreak.log
if [ $status -ne 0 ]; then
  bad "the unpacked game exited $status"; sed 's/^/    /' "$tmp/run.log" | tail -20
elif ! grep -q '^autoplay: mission 1 done in ' "$tmp/run.log" || ! grep -q '^autoplay: done: 1 missions' "$tmp/run.log"; then
  bad "the unpacked game did not play mission 1"; sed 's/^/    /' "$tmp/run.log" | tail -20
elif [ ! -f "$log" ]; then
  bad "no log in the --data-dir folder"
elif ! grep -qF "data: reading game data from $root/usr/share/outbreak" "$log"; then
  bad "the unpacked game did not read its data from usr/share/outbreak"; sed 's/^/    /' "$log" | head -20
elif grep -E "^warning: .*(data|content error|cannot read|cannot open|cannot load|missing|not found)" "$log"; then
  bad "the unpacked game warned about its data"
elif [ ! -f "$saves/settings.db" ]; then
  bad "the settings store is not in the --data-dir folder"
elif command -v sqlite3 >/dev/null && [ "$(sqlite3 "$saves/settings.db" "select value from settings where key='Level'")" != 2 ]; then
  bad "the store does not hold mission 2 after mission 1"
else
  ok "the unpacked game played mission 1 headless with its data from usr/share/outbreak"
fi
[ $fail -eq 0 ] && [ -z "$how" ] && exit 77
exit $fail
