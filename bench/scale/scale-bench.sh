#!/bin/sh
# Scale of the service bench: updates one simulated phone, then eleven at
# once, the bench's way (one terminal run per port, COM2..COM12, each with the
# normal search limited to its port), and prints the ratio of the slowest of
# the eleven to the lone one. Target: at most 1.1.
#
# Usage: bench/scale/scale-bench.sh UPDATETOOL PHONESIM [PHONES]
#   UPDATETOOL  the program file carrying its payload (build/bench/app/UpdateTool)
#   PHONESIM    the phone simulator (build/bench/tools/phonesim/phonesim)
#   PHONES      how many at once in the second round (default 11, at most 11)
# Measure in a build without sanitizers; the host's and library's waits are the
# product's own.
set -eu

if [ "$#" -lt 2 ]; then
  echo "usage: $0 UPDATETOOL PHONESIM [PHONES]" >&2
  exit 2
fi
program=$(realpath "$1")
phonesim=$(realpath "$2")
many=${3:-11}
work=$(mktemp -d /tmp/scale-bench.XXXXXX)
phones=""
cleanup() {
  for pid in $phones; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
echo '{}' > "$work/phone.json"

# Updates `count` phones at once on COM2.. and prints the slowest run's seconds.
round() {
  count=$1
  dir="$work/round$count"
  mkdir -p "$dir"
  : > "$dir/serialcomm"
  phones=""
  i=2
  while [ "$i" -le $((count + 1)) ]; do
    "$phonesim" --scenario "$work/phone.json" --link "$dir/com$i" --timeout 900 > "$dir/phone$i.out" 2>&1 &
    phones="$phones $!"
    while [ ! -e "$dir/com$i" ]; do sleep 0.05; done
    echo "\\Device\\Serial$((i - 1)) COM$i $dir/com$i" >> "$dir/serialcomm"
    i=$((i + 1))
  done
  runs=""
  i=2
  while [ "$i" -le $((count + 1)) ]; do
    mkdir -p "$dir/run$i"
    ( cd "$dir/run$i"
      start=$(date +%s.%N)
      UPDATETOOL_SERIALCOMM="$dir/serialcomm" XDG_RUNTIME_DIR="$dir" \
        "$program" --cli --accept-agreement --yes --port "COM$i" --log "$dir/bench.log" > output.txt 2>&1
      echo "$?" > status
      end=$(date +%s.%N)
      echo "$start $end" | awk '{ printf "%.3f\n", $2 - $1 }' > seconds ) &
    runs="$runs $!"
    i=$((i + 1))
  done
  for pid in $runs; do wait "$pid"; done
  for pid in $phones; do kill "$pid" 2>/dev/null || true; done
  for pid in $phones; do wait "$pid" 2>/dev/null || true; done
  phones=""
  failed=0
  for status in "$dir"/run*/status; do
    if [ "$(cat "$status")" != 0 ]; then
      echo "scale-bench: $(dirname "$status") ended with status $(cat "$status")" >&2
      failed=1
    fi
  done
  [ "$failed" = 0 ] || exit 1
  cat "$dir"/run*/seconds | sort -n | tail -n 1
}

lone=$(round 1)
slowest=$(round "$many")
echo "one phone:               ${lone} s"
echo "slowest of ${many} at once:   ${slowest} s"
echo "$lone $slowest" | awk '{ printf "ratio:                   %.3f (target at most 1.1)\n", $2 / $1 }'
