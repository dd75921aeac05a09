#!/usr/bin/env python3
"""Runs raw_real_casts.py on its fixture (raw_real_casts_fixture/): the check
must refuse exactly the casts marked "refused" there, each a kind of cast it
once let pass (a parameter, the single, float and loose readers, a second cast
on an allowed line), and let the rest through.

  raw_real_casts_test.py
"""
import os
import re
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
fixture = os.path.join(here, "raw_real_casts_fixture")
source = "src/Files/Fixture/Fixture_Casts.cpp"
with open(os.path.join(fixture, source), encoding="utf-8") as f:
    marked = [n for n, line in enumerate(f, 1) if line.rstrip().endswith("// refused")]
run = subprocess.run([sys.executable, os.path.join(here, "raw_real_casts.py"), fixture,
                      os.path.join(fixture, "allowed.txt")], capture_output=True, text=True)
reported = sorted(int(m.group(1)) for m in re.finditer(re.escape(source) + r":(\d+):", run.stdout))
if run.returncode != 1 or reported != marked:
    print(run.stdout + run.stderr)
    print(f"refused lines {reported}, want {marked} (exit {run.returncode}, want 1)")
    sys.exit(1)
print(f"the fixture's {len(marked)} marked casts are refused, and no other")
