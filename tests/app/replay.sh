#!/usr/bin/env bash
# Recording and replay end to end: the autoplay plays mission 1 headless while the run is recorded;
# the recording played back in a fresh data folder, without the bot, ends on the same summary line
# (frames, game time, kill and fund labels, the game's state) and with the same stored keys. A
# recording from another build and a damaged one are refused with status 4 and a message; --replay
# with --autoplay is a bad command line. Under Xvfb a short recording also replays in the window.
# A recording that carries options of the command line's own, or more frames than it holds, is
# refused.
set -u
exe=$1
out=$(mktemp -d)
fail=0
ok() { echo "ok   $1"; }
bad() { echo "FAIL $1"; fail=1; }
summary() { sed -n 's/^\(record\|replay\): //p' "$1"; }
keys() { sqlite3 "$1/settings.db" "select key, value from settings order by key"; }

# 1. Record the autoplay's mission 1; replay it in a fresh folder.
"$exe" --headless --autoplay-missions 1 --seed 7 --data-dir "$out/D1" --record "$out/run.rec" >"$out/rec.txt" 2>"$out/rec.err"
status=$?
[ $status == 0 ] && ok "recorded-run-exits-0" || { bad "the recorded autoplay exited $status"; tail -5 "$out/rec.err"; }
[ -s "$out/run.rec" ] && ok "recording-written ($(stat -c %s "$out/run.rec") bytes)" || bad "no recording written"
"$exe" --headless --replay "$out/run.rec" --data-dir "$out/D2" >"$out/rep.txt" 2>"$out/rep.err"
status=$?
[ $status == 0 ] && ok "replay-exits-0" || { bad "the replay exited $status"; tail -5 "$out/rep.err"; }
grep -q '^autoplay:' "$out/rep.txt" && bad "the bot played during the replay" || ok "replay-without-the-bot"
recorded=$(summary "$out/rec.txt")
replayed=$(summary "$out/rep.txt")
echo "     recorded: $recorded"
if [ -n "$recorded" ] && [ "$recorded" == "$replayed" ]; then ok "same-summary"
else bad "the replay ended otherwise: '$replayed'"; fi
if ! echo "$recorded" | grep -q 'fund "Fund: [0-9]* \$"'; then bad "the summary shows no fund"; fi
if command -v sqlite3 >/dev/null; then
  keys "$out/D1" >"$out/D1.keys"
  keys "$out/D2" >"$out/D2.keys"
  if [ -s "$out/D1.keys" ] && cmp -s "$out/D1.keys" "$out/D2.keys"; then ok "same-stored-keys ($(wc -l <"$out/D1.keys") keys)"
  else bad "the stored keys differ:"; diff "$out/D1.keys" "$out/D2.keys" | head; fi
  grep -qx 'Level|2' "$out/D2.keys" && ok "replay-won-mission-1" || bad "the replay did not store Level 2"
  untimed() { sed 's/"time":"[^"]*"//' "$1"/analytics-*.jsonl; }
  cmp -s <(untimed "$out/D1") <(untimed "$out/D2") && ok "same-analytics-events" || bad "the analytics events differ"
else
  echo "skip stored keys (no sqlite3)"
fi

# 2. Another build's recording, a damaged one, a missing one: refused before anything runs.
tamper() {  # tamper WHAT IN OUT: another build's identity or another seed, in a file whose checksum adds up
  python3 - "$@" <<'EOF'
import sys
what, src, dst = sys.argv[1:4]
data = bytearray(open(src, 'rb').read())
n = data[12]                      # After the magic and the format version: the identity's length, then the identity
data[13 + n - 1 if what == 'build' else 13 + n] ^= 1   # The identity's last character, or the seed's lowest bit
h = 14695981039346656037
for b in data[:-8]:
    h = ((h ^ b) * 1099511628211) & 0xffffffffffffffff
data[-8:] = h.to_bytes(8, 'little')
open(dst, 'wb').write(data)
EOF
}
tamper build "$out/run.rec" "$out/other.rec"
tamper seed "$out/run.rec" "$out/seed.rec"
head -c 2000 "$out/run.rec" >"$out/cut.rec"
refused() {  # refused NAME FILE TEXT: status 4, the text on standard error, and no game run (a hang fails)
  timeout 300 "$exe" --headless --replay "$2" --data-dir "$out/$1" >"$out/$1.txt" 2>"$out/$1.err"
  local status=$?
  if [ $status == 4 ] && grep -qF -- "$3" "$out/$1.err" && [ ! -e "$out/$1/settings.db" ]; then ok "$1-refused"
  else bad "$1: status $status, said: $(cat "$out/$1.err")"; fi
}
refused other-build "$out/other.rec" "was made by another build of the game"
refused damaged "$out/cut.rec" "cannot be played: the file is damaged or cut short"
refused missing "$out/none.rec" "cannot read the recording"
sed 's/^/     /' "$out/other-build.err"
# The same build, but a game that goes another way (another seed): the replay stops and says where.
"$exe" --headless --replay "$out/seed.rec" --data-dir "$out/seed" >"$out/seed.txt" 2>"$out/seed.err"
status=$?
if [ $status == 4 ] && grep -q "went another way than the recording at frame [0-9]*" "$out/seed.err"; then ok "diverging-replay-stops"
else bad "a diverging replay: status $status, said: $(cat "$out/seed.err")"; fi
"$exe" --headless --replay "$out/run.rec" --autoplay >/dev/null 2>&1
[ $? == 2 ] && ok "replay-with-autoplay-refused" || bad "--replay with --autoplay was not refused"
"$exe" --headless --frames 5 --data-dir "$out/nowhere" --record "$out/no/such/folder/run.rec" >/dev/null 2>"$out/nowhere.err"
status=$?
if [ $status == 2 ] && grep -q "cannot write the recording" "$out/nowhere.err" && [ ! -e "$out/nowhere" ]; then ok "unwritable-recording-refused"
else bad "an unwritable recording: status $status, said: $(cat "$out/nowhere.err")"; fi

# 3. A short recording (600 frames, the bot stopped mid-mission) replayed headless and in the window.
"$exe" --headless --autoplay-missions 1 --frames 600 --seed 8 --data-dir "$out/S1" --record "$out/short.rec" >"$out/short.txt" 2>&1
"$exe" --headless --replay "$out/short.rec" --data-dir "$out/S2" >"$out/short-rep.txt" 2>&1
short=$(summary "$out/short.txt")
[ -n "$short" ] && [ "$short" == "$(summary "$out/short-rep.txt")" ] && ok "short-replay-headless" ||
  bad "the short replay ended otherwise: '$(summary "$out/short-rep.txt")', recorded '$short'"
if command -v xvfb-run >/dev/null 2>&1 && command -v Xvfb >/dev/null 2>&1; then
  # Mesa's software rasteriser: few threads, and no leak scan at exit (see screenshot.sh).
  LP_NUM_THREADS=2 ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}" \
    xvfb-run -a -s "-screen 0 1280x1024x24" "$exe" --replay "$out/short.rec" --data-dir "$out/S3" >"$out/short-win.txt" 2>&1
  status=$?
  if [ $status == 0 ] && [ "$short" == "$(summary "$out/short-win.txt")" ]; then ok "short-replay-in-the-window"
  else bad "the window replay: status $status, '$(summary "$out/short-win.txt")'"; tail -5 "$out/short-win.txt"; fi
  if command -v sqlite3 >/dev/null && ! cmp -s <(keys "$out/S2") <(keys "$out/S3"); then bad "the window replay stored other keys"; fi
else
  echo "skip window replay (no Xvfb)"
fi

# 4. A recording holds only what the run started on: one that carries any other option (where
# files are read or written, how long the run goes) or claims more frames than it holds is
# refused, and nothing outside the replay's own data folder is touched.
craft() {  # craft SRC DST FRAMES [NAME VALUE]...: another frame count ("-" keeps it) and more options, resealed
  python3 - "$@" <<'EOF'
import sys
src, dst, frames, extra = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
data = bytes(open(src, 'rb').read())[:-8]
def varint(b, i):
    v = s = 0
    while True:
        v |= (b[i] & 0x7f) << s; s += 7; i += 1
        if not b[i - 1] & 0x80: return v, i
def enc(v):
    out = bytearray()
    while v >= 0x80: out.append((v & 0x7f) | 0x80); v >>= 7
    out.append(v); return bytes(out)
n, i = varint(data, 12)
i += n + 8                                  # The build's identity and the seed
count, j = varint(data, i)
k = j
for _ in range(2 * count):
    n, k = varint(data, k); k += n
pairs = data[j:k] + b''.join(enc(len(t.encode())) + t.encode() for t in extra)
old_frames = int.from_bytes(data[k:k + 8], 'little', signed=True)
new_frames = old_frames if frames == '-' else int(frames)
body = data[:i] + enc(count + len(extra) // 2) + pairs + new_frames.to_bytes(8, 'little', signed=True) + data[k + 8:]
h = 14695981039346656037
for b in body:
    h = ((h ^ b) * 1099511628211) & 0xffffffffffffffff
open(dst, 'wb').write(body + h.to_bytes(8, 'little'))
EOF
}
mkdir -p "$out/victim"
sqlite3 "$out/victim/settings.db" "create table settings(key text primary key not null, value) without rowid; insert into settings values('Level', 7)"
echo "a note" >"$out/victim/note.txt"
craft "$out/short.rec" "$out/same.rec" -
craft "$out/short.rec" "$out/dir.rec" - --data-dir "$out/victim"
craft "$out/short.rec" "$out/shot.rec" - --screenshot "$out/victim/note.txt"
craft "$out/short.rec" "$out/frames.rec" - --frames 5
craft "$out/short.rec" "$out/rec.rec" - --record "$out/victim/note.txt"
craft "$out/short.rec" "$out/flag.rec" - --demo --data-dir --level "$out/victim"
craft "$out/short.rec" "$out/long.rec" 2147483648
"$exe" --headless --replay "$out/same.rec" --data-dir "$out/same" >"$out/same.txt" 2>"$out/same.err"
[ $? == 0 ] && [ "$short" == "$(summary "$out/same.txt")" ] && ok "resealed-recording-replays" ||
  bad "the resealed recording did not replay: $(cat "$out/same.err")"
refused carries-data-dir "$out/dir.rec" "an option a recording never holds (--data-dir)"
refused carries-screenshot "$out/shot.rec" "an option a recording never holds (--screenshot)"
refused carries-frames "$out/frames.rec" "an option a recording never holds (--frames)"
refused carries-record "$out/rec.rec" "an option a recording never holds (--record)"
refused flag-with-a-value "$out/flag.rec" "--demo holds a value"
refused too-many-frames "$out/long.rec" "claims 2147483648 frames"
[ "$(sqlite3 "$out/victim/settings.db" "select value from settings where key = 'Level'")" == 7 ] &&
  [ "$(cat "$out/victim/note.txt")" == "a note" ] && [ "$(ls "$out/victim" | tr '\n' ' ')" == "note.txt settings.db " ] &&
  ok "crafted-recordings-touch-nothing-outside" || bad "a crafted recording changed another folder: $(ls "$out/victim")"

[ $fail == 0 ] && rm -rf "$out"
exit $fail
