#!/usr/bin/env python3
"""Counts the browser build's unit tests run under node: prints "<passed> <failed>".

Reads each test executable's own report (GTEST_OUTPUT, see cmake/web.cmake) from
<build>/web-unit-tests/; an executable that wrote none crashed or hung, and counts as one failure.
Usage: tests/web/unit_results.py build-web
"""
import glob
import subprocess
import sys
import xml.etree.ElementTree as ET

build = sys.argv[1]
listing = subprocess.run(["ctest", "-N", "-L", "web"], cwd=build, capture_output=True, text=True).stdout
executables = sum(1 for line in listing.splitlines() if line.strip().startswith("Test") and " web." in line)
passed = failed = 0
reports = glob.glob(build + "/web-unit-tests/*.xml")
for report in reports:
    for case in ET.parse(report).getroot().iter("testcase"):
        if case.get("result") == "skipped" or case.find("skipped") is not None:
            continue
        if case.find("failure") is not None:
            failed += 1
        else:
            passed += 1
print(passed, failed + max(0, executables - len(reports)))
