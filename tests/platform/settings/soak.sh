#!/usr/bin/env bash
# The long form of the settings crash test, left out of the default run:
#   OB_SOAK=1 ctest -L soak            (OB_SOAK_ROUNDS=<n> rounds, 5000 unless set)
# Skipped (status 77) without OB_SOAK.
set -u
[ -n "${OB_SOAK:-}" ] || { echo "SKIP: set OB_SOAK=1 to run the long form"; exit 77; }
OB_SOAK_ROUNDS=${OB_SOAK_ROUNDS:-5000} exec "$1" --gtest_filter='SettingsCrashTest.*'
