#!/usr/bin/env bash
# The executable's command line: help, bad options, and a short headless run in a fresh data folder.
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
rm -rf "$data" /tmp/outbreak-app-test.$$
exit $fail
