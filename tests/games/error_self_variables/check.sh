#!/usr/bin/env bash
# Each error report dumps the locals and the self of the code that ran, in
# every code form: "Local Variables : " with lv_local, "Self Variables : "
# with hp_self.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
python3 - "$1/console.txt" "$HERE/reports" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8", errors="replace").read()
want = int(open(sys.argv[2]).read())
reports = text.split("ERROR!!! :: ")[1:]
if len(reports) != want:
    sys.exit("%d error reports, not %d" % (len(reports), want))
for k, report in enumerate(reports):
    steps = k + 1
    local = re.search(r"^Local Variables : \n(?:.*\n)*?lv_local\(\d+\) = (\S+)$", report, re.M)
    self = re.search(r"^Self Variables : \n(?:.*\n)*?hp_self\(\d+\) = (\S+)$", report, re.M)
    if not local or float(local.group(1)) != 4 + steps:
        sys.exit("report %d: no Local Variables with lv_local = %d\n%s" % (steps, 4 + steps, report))
    if not self or float(self.group(1)) != 7:
        sys.exit("report %d: no Self Variables with hp_self = 7\n%s" % (steps, report))
print("reports ok:", want)
PY
