#!/usr/bin/env bash
# The endless soak: for each seed the bot plays missions 1 to 10 from a fresh store and then half an
# hour of endless play, and must reach its end (no "stuck", exit 0). Left out of the default and
# the long runs (about half a minute of wall time a seed here, far more under the sanitizers):
#   OB_SOAK=1 ctest -L soak            (OB_SOAK_SEEDS="<seeds>", "12345 7 3 99" unless set;
#                                       OB_SOAK_ENDLESS=<seconds>, 1800 unless set)
# Skipped (status 77) without OB_SOAK.
set -u
[ -n "${OB_SOAK:-}" ] || { echo "SKIP: set OB_SOAK=1 to run the endless soak"; exit 77; }
exe=$1
seconds=${OB_SOAK_ENDLESS:-1800}
fail=0
for seed in ${OB_SOAK_SEEDS:-12345 7 3 99}; do
  data=$(mktemp -d)
  start=$(date +%s)
  "$exe" --headless --autoplay --seed "$seed" --autoplay-endless "$seconds" --data-dir "$data" >"$data/run.txt" 2>"$data/err.txt"
  status=$?
  echo "seed $seed: exit $status, wall time $(( $(date +%s) - start )) s"
  grep -E '^autoplay: (stuck|endless play|done:|stopped)' "$data/run.txt"
  if [ $status != 0 ] || ! grep -q "^autoplay: endless play for ${seconds}\.0 s of game time" "$data/run.txt" ||
     ! grep -q '^autoplay: done: 10 missions' "$data/run.txt"; then
    echo "FAIL seed $seed: the endless play did not reach ${seconds} s"; tail -5 "$data/err.txt"; fail=1
  else
    echo "ok   seed $seed"
  fi
  rm -rf "$data"
done
exit $fail
