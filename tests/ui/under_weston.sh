#!/bin/sh
# Runs a test program as a native Wayland client of a headless weston of its
# own. Exits 77 (skipped) when weston is missing or does not start.
set -u
command -v weston >/dev/null 2>&1 || { echo "weston is not installed: skipped"; exit 77; }
runtime=$(mktemp -d /tmp/updatetool-weston-XXXXXX) || exit 77
chmod 700 "$runtime"
socket=wayland-updatetool
XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --socket="$socket" --idle-time=0 \
  >"$runtime/weston.log" 2>&1 &
weston_pid=$!
stop() {
  kill "$weston_pid" 2>/dev/null
  wait "$weston_pid" 2>/dev/null
  rm -rf "$runtime"
}
tries=0
while [ ! -S "$runtime/$socket" ]; do
  tries=$((tries + 1))
  if [ "$tries" -gt 50 ] || ! kill -0 "$weston_pid" 2>/dev/null; then
    echo "weston did not start: skipped"
    cat "$runtime/weston.log"
    stop
    exit 77
  fi
  sleep 0.1
done
# An absolute socket path: the test program sets a runtime directory of its own.
XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$runtime/$socket" QT_QPA_PLATFORM=wayland "$@"
status=$?
stop
exit "$status"
