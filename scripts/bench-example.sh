#!/bin/sh
# Updates every phone on a service bench: first a pre-flight check of every
# port (UpdateTool --check --json: reads the phone, writes nothing), then one
# update per ready port, all at once, each following its progress as JSON
# lines, and at the end a summary table. Every run, check or update, appends
# its line to one bench log (bench.log, one JSON object per line).
# With --manual a port where no phone answers is updated by hand (switch that
# phone on when asked) instead of being left out.
# Usage: bench-example.sh [--manual] COM1 COM2 ...   (the ports: UpdateTool --list-ports)
set -u

manual=""
if [ "${1:-}" = "--manual" ]; then
  manual="--manual"
  shift
fi
if [ "$#" -eq 0 ]; then
  echo "usage: $0 [--manual] COMn [COMn ...]" >&2
  exit 2
fi

logs="bench-$(date +%Y%m%d-%H%M%S)"
mkdir -p "$logs"
log="$PWD/$logs/bench.log"

# A member of a one-line JSON object as it stands (a text without its quotes).
member() {
  sed -n "s/.*\"$2\":\(\"\([^\"]*\)\"\|\([-0-9.a-z]*\)\).*/\2\3/p" "$1" | tail -n 1
}

# Pre-flight: every port at once; nothing is written to any phone.
for port in "$@"; do
  mkdir -p "$logs/$port"
  ( cd "$logs/$port" &&
    UpdateTool --check --json --port "$port" --log "$log" > check.json 2> check.txt
    echo "$?" > check.status ) &
done
wait

echo "Pre-flight:"
ready=""
for port in "$@"; do
  dir="$logs/$port"
  verdict=$(member "$dir/check.json" verdict)
  printf '  %-6s %-9s %-16s %-8s %s mV\n' "$port" "${verdict:-error}" "$(member "$dir/check.json" product_type)" \
    "$(member "$dir/check.json" phone_version | sed 's/SVN: //')" "$(member "$dir/check.json" voltage_mv)"
  status=$(cat "$dir/check.status")
  if [ "$status" = 0 ]; then
    ready="$ready $port"
  elif [ "$status" = 20 ] && [ -n "$manual" ]; then
    ready="$ready $port"
    echo manual > "$dir/start"
  fi
done
if [ -z "$ready" ]; then
  echo "No port is ready for an update."
  exit 1
fi

# The updates: one run per ready port, side by side, each searching its own
# port with every check of an ordinary update (a checked phone is found again
# in the service mode the check left it in). Only a port where no phone
# answered is started by hand, and only when asked for.
for port in $ready; do
  start=""
  [ -f "$logs/$port/start" ] && start="--manual"
  ( cd "$logs/$port" &&
    : > QuorTest.txt &&                 # tracing is on when the file exists
    UpdateTool --cli --accept-agreement --yes --port "$port" $start --progress json --log "$log" \
      > progress.jsonl 2> output.txt
    echo "$?" > status ) &
done
wait

echo
echo "Summary:"
printf '  %-6s %-9s %-7s %-8s %-8s %-16s %s\n' PORT CHECK START BEFORE AFTER OUTCOME STATUS
failed=0
for port in "$@"; do
  dir="$logs/$port"
  verdict=$(member "$dir/check.json" verdict)
  before=$(member "$dir/check.json" phone_version | sed 's/SVN: //')
  start="-"
  if [ -f "$dir/status" ]; then
    start=search
    [ -f "$dir/start" ] && start=manual
    status=$(cat "$dir/status")
    outcome=$(member "$dir/progress.jsonl" outcome)
    after=""
    [ "$status" = 0 ] && after=$(member "$dir/check.json" file_version | sed 's/SVN: //')
  else
    status=$(cat "$dir/check.status")
    outcome="not started"
    after=""
  fi
  printf '  %-6s %-9s %-7s %-8s %-8s %-16s %s\n' "$port" "${verdict:-error}" "$start" "${before:--}" "${after:--}" \
    "${outcome:-?}" "$status"
  [ "$status" = 0 ] || failed=1
done
echo "Bench log: $log"
exit "$failed"
