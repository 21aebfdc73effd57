#!/usr/bin/env bash
# Progress that cannot be saved is never a quiet success: with a read-only settings file the game
# plays, says on standard error how many values were lost, and exits 5; the file keeps what it
# held. Log files left read-only by another program that read the file while it was read-only
# (sqlite3 -readonly, a backup tool) are put right at start, and the game saves again (exit 0).
# The game runs as an unprivileged user when the test runs as root, so permissions hold.
set -u
exe=$1
out=$(mktemp -d)
chmod 755 "$out"
fail=0
ok() { echo "ok   $1"; }
bad() { echo "FAIL $1"; fail=1; }
as_player() {
  if [ "$(id -u)" == 0 ]; then setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; else "$@"; fi
}
hand_over() { [ "$(id -u)" == 0 ] && chown -R 65534:65534 "$1"; true; }
level() { sqlite3 "$1/settings.db" "select value from settings where key = 'Level'"; }
seed() {  # seed DIR: a settings file at mission 4, as a game left it
  mkdir -p "$1"
  sqlite3 "$1/settings.db" >/dev/null "pragma journal_mode=wal; create table settings(key text primary key not null, value) without rowid;
                            insert into settings values('Level', 4), ('MenuLevel', 4), ('Firstplay', 1)"
  hand_over "$1"
}
command -v sqlite3 >/dev/null || { echo "skip (no sqlite3)"; exit 0; }

# 1. A read-only settings file: played, nothing saved, and the exit status says so.
seed "$out/ro"
as_player chmod 444 "$out/ro/settings.db"
as_player "$exe" --headless --frames 120 --level 5 --data-dir "$out/ro" >"$out/ro.txt" 2>"$out/ro.err"
status=$?
if [ $status == 5 ] && grep -q "values could not be saved to $out/ro/settings.db" "$out/ro.err"; then ok "unsaved-exits-5"
else bad "a read-only settings file: status $status, said: $(grep outbreak: "$out/ro.err")"; fi
[ "$(level "$out/ro")" == 4 ] && ok "read-only-file-untouched" || bad "the read-only file changed: Level $(level "$out/ro")"

# 2. The same file made writable again, but its log files left read-only by a reader meanwhile.
seed "$out/left"
as_player chmod 444 "$out/left/settings.db"
as_player sqlite3 -readonly "$out/left/settings.db" "select count(*) from settings" >/dev/null
as_player chmod 644 "$out/left/settings.db"
if [ "$(stat -c %a "$out/left/settings.db-wal" 2>/dev/null)" == 444 ]; then ok "reader-left-read-only-log-files"
else bad "the reader left no read-only log ($(ls -l "$out/left"))"; fi
as_player "$exe" --headless --frames 120 --level 5 --data-dir "$out/left" >"$out/left.txt" 2>"$out/left.err"
status=$?
[ $status == 0 ] && ok "saves-again-exits-0" || bad "with read-only log files: status $status, said: $(grep -i 'warning\|outbreak:' "$out/left.err")"
[ "$(level "$out/left")" == 5 ] && ok "progress-saved" || bad "the game did not save: Level $(level "$out/left")"

# 3. A healthy folder: exit 0.
seed "$out/fine"
as_player "$exe" --headless --frames 60 --level 5 --data-dir "$out/fine" >/dev/null 2>&1
status=$?
[ $status == 0 ] && [ "$(level "$out/fine")" == 5 ] && ok "healthy-exits-0" || bad "a healthy folder: status $status"

[ $fail == 0 ] && rm -rf "$out"
exit $fail
