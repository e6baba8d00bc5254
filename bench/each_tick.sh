#!/bin/sh
# Summarises the per-tick callgrind dumps of `quillon_racecount --each`:
# the mean, the 95th percentile and the worst tick and frame, then the
# TOP worst ticks (default 5) and where the worst one spends its
# instructions (the functions' own counts, largest first).
#   [TOP=N] bench/each_tick.sh DUMP...
top=${TOP:-5}
list=$(mktemp)
trap 'rm -f "$list"' EXIT
for f in "$@"; do
  name=$(sed -n 's/^desc: Trigger: Client Request: //p' "$f")
  total=$(sed -n 's/^summary: //p;s/^totals: //p' "$f" | head -1)
  case "$name" in "tick "*) echo "$total ${name#tick } $f" ;; esac
done | sort -n >"$list"
awk '
  { v[NR] = $1; t[NR] = $2; sum += $1 }
  END {
    if (NR == 0) { print "no tick dumps"; exit 1 }
    p = int(NR * 0.95); if (p < 1) p = 1
    printf "%d ticks and frames: mean %d, 95th percentile %d, worst %d (tick %d)\n", NR, sum / NR, v[p], v[NR], t[NR]
  }' "$list" || exit 1
echo "worst $top:"
tail -n "$top" "$list" | sort -rn | awk '{ printf "  tick %d: %d\n", $2, $1 }'
worst=$(tail -n 1 "$list" | awk '{ print $3 }')
echo "where tick $(tail -n 1 "$list" | awk '{ print $2 }') goes (own instructions a function):"
# The dumps name a function in full only where it first appears in the
# run, so the names come from every dump given, the counts from the worst.
python3 - "$worst" "$top" "$@" <<'PY'
import re, sys
worst, top, dumps = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
names = {}
for d in dumps:
    with open(d, errors="replace") as f:
        for line in f:
            m = re.match(r"c?fn=\((\d+)\) (.*)", line)
            if m: names[m.group(1)] = m.group(2).strip()
own, fn, skip = {}, None, False
with open(worst, errors="replace") as f:
    for line in f:
        if line.startswith("fn="):
            fn = re.match(r"fn=\((\d+)\)", line).group(1); continue
        if line.startswith("calls="): skip = True; continue
        if not line[:1].isdigit() and line[:1] not in "+-*": continue
        if skip: skip = False; continue
        parts = line.split()
        if fn is not None and len(parts) > 1: own[fn] = own.get(fn, 0) + int(parts[1])
total = sum(own.values())
for k, v in sorted(own.items(), key=lambda kv: -kv[1])[: max(top * 3, 15)]:
    print("  %9d %5.1f%%  %s" % (v, 100.0 * v / total, names.get(k, "fn " + k)))
PY
