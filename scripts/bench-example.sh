#!/bin/sh
# Updates every phone on a service bench at once: one UpdateTool run per port,
# each in a folder of its own (with its trace, QuorTest.txt), then a summary.
# Each run looks for its phone on its own port only, with the same checks as
# any search; with --manual a port where no phone answers is updated by hand
# (switch that phone on when asked).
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
for port in "$@"; do
  mkdir -p "$logs/$port"
  : > "$logs/$port/QuorTest.txt"       # tracing is on when the file exists
  ( cd "$logs/$port" &&
    UpdateTool --cli --accept-agreement --yes --port "$port" $manual > output.txt 2>&1
    echo "$?" > status ) &
done
wait

failed=0
for port in "$@"; do
  status=$(cat "$logs/$port/status")
  case "$status" in
    0)  echo "$port: updated" ;;
    20) echo "$port: no phone answered"; failed=1 ;;
    21) echo "$port: battery too low, charge it first"; failed=1 ;;
    26) echo "$port: refused, another run works on this port"; failed=1 ;;
    27) echo "$port: the port's device changed during the run, nothing was written to it"; failed=1 ;;
    *)  echo "$port: failed with exit status $status (see $logs/$port/output.txt)"; failed=1 ;;
  esac
done
exit "$failed"
