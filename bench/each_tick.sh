#!/bin/sh
# Summarises the per-tick callgrind dumps of `quillon_racecount --each`:
# the mean, the 95th percentile and the worst tick and frame.
#   bench/each_tick.sh DUMP...
for f in "$@"; do
  name=$(sed -n 's/^desc: Trigger: Client Request: //p' "$f")
  total=$(sed -n 's/^summary: //p;s/^totals: //p' "$f" | head -1)
  case "$name" in "tick "*) echo "$total ${name#tick }" ;; esac
done | sort -n | awk '
  { v[NR] = $1; t[NR] = $2; sum += $1 }
  END {
    if (NR == 0) { print "no tick dumps"; exit 1 }
    p = int(NR * 0.95); if (p < 1) p = 1
    printf "%d ticks and frames: mean %d, 95th percentile %d, worst %d (tick %d)\n", NR, sum / NR, v[p], v[NR], t[NR]
  }'
