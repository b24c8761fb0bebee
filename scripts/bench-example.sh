#!/bin/sh
# Updates every phone on a service bench at once: one UpdateTool run per port,
# each in a folder of its own (with its trace, QuorTest.txt), then a summary.
# Usage: bench-example.sh COM1 COM2 ...     (the ports: UpdateTool --list-ports)
set -u

if [ "$#" -eq 0 ]; then
  echo "usage: $0 COMn [COMn ...]" >&2
  exit 2
fi

logs="bench-$(date +%Y%m%d-%H%M%S)"
mkdir -p "$logs"
for port in "$@"; do
  mkdir -p "$logs/$port"
  : > "$logs/$port/QuorTest.txt"       # tracing is on when the file exists
  ( cd "$logs/$port" &&
    UpdateTool --cli --accept-agreement --yes --port "$port" > output.txt 2>&1
    echo "$?" > status ) &
done
wait

failed=0
for port in "$@"; do
  status=$(cat "$logs/$port/status")
  case "$status" in
    0)  echo "$port: updated" ;;
    26) echo "$port: refused, another run works on this port"; failed=1 ;;
    *)  echo "$port: failed with exit status $status (see $logs/$port/output.txt)"; failed=1 ;;
  esac
done
exit "$failed"
