#!/bin/sh
# Instructions per tick and frame of a demo race, counted by callgrind:
# two runs of the counting program, FIRST and SECOND ticks after the start
# signal, the difference of their totals over the difference of the
# counts. Any further arguments go to the counting program.
#   bench/count.sh BUILD_DIR [FIRST SECOND] [--race N] [--large] [--level plain]
set -e
bin=${1:?usage: count.sh BUILD_DIR [FIRST SECOND] [options]}/bin/quillon_racecount
shift
first=100 second=400
case "$1" in [0-9]*) first=$1 second=$2; shift 2 ;; esac
out=$(mktemp -d)
total() {
  valgrind --tool=callgrind --callgrind-out-file="$out/$1.out" "$bin" "$@" >/dev/null 2>"$out/log" ||
    { cat "$out/log" >&2; exit 1; }
  sed -n 's/^summary: //p' "$out/$1.out"
}
a=$(total "$first" "$@")
b=$(total "$second" "$@")
rm -rf "$out"
echo "$(( (b - a) / (second - first) )) instructions per tick and frame ($first: $a, $second: $b)"
