#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds UpdateTool with its demo payload,
# starts a simulated phone on a pseudo-terminal mapped to COM1 and runs a whole
# update: in the window when a display is present (DISPLAY or WAYLAND_DISPLAY
# set and answering), else with the terminal front end; then checks the
# phone's flash against the container. Usage: bash scripts/demo.sh [R05]
# (R05: the same with the R05 program, UpdateTool-R05, and its container).
set -euo pipefail
cd "$(dirname "$0")/.."

program=UpdateTool
container=app/demo-container.json
case "${1:-}" in
  "") ;;
  R05) program=UpdateTool-R05; container=app/demo-container-r05.json ;;
  *) echo "usage: bash scripts/demo.sh [R05]" >&2; exit 2 ;;
esac

bash scripts/setup.sh

build=build/demo
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DUPDATETOOL_TESTS=OFF -DUPDATETOOL_BENCH=OFF >/dev/null
echo "demo: building $program, phonesim and xbitool in $build (log: $build/build.log) ..."
if ! cmake --build "$build" -j "$(nproc)" --target "$program" phonesim xbitool > "$build/build.log" 2>&1; then
  tail -n 40 "$build/build.log" >&2
  echo "demo: the build failed; the whole log is $build/build.log" >&2
  exit 1
fi

work=$(mktemp -d /tmp/updatetool-demo-XXXXXX)
phone_pid=""
cleanup() {
  if [ -n "$phone_pid" ]; then kill "$phone_pid" 2>/dev/null || true; wait "$phone_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The simulated phone: a healthy R10 on a pty; it writes its flash at the end.
"$build/tools/phonesim/phonesim" --scenario tools/phonesim/examples/healthy.json --link "$work/phone" \
  --flash-out "$work/flash.bin" --report "$work/report.json" > "$work/phonesim.out" &
phone_pid=$!
for _ in $(seq 50); do [ -e "$work/phone" ] && break; sleep 0.1; done
printf '\\Device\\Serial0 COM1 %s\n' "$work/phone" > "$work/serialcomm"

# A display answers when its socket accepts a connection (the program asks the same way).
display_present() {
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    local socket="$WAYLAND_DISPLAY"
    [ "${socket#/}" = "$socket" ] && socket="${XDG_RUNTIME_DIR:-}/$socket"
    [ -S "$socket" ] && return 0
  fi
  if [ -n "${DISPLAY:-}" ]; then
    local host="${DISPLAY%%:*}" number="${DISPLAY#*:}"
    number="${number%%.*}"
    if [ -n "$host" ] && [ "$host" != unix ]; then return 0; fi
    [ -S "/tmp/.X11-unix/X$number" ] && return 0
  fi
  return 1
}

status=0
if display_present; then
  echo "demo: the window opens; choose Start, agree, connect and follow the screens."
  UPDATETOOL_SERIALCOMM="$work/serialcomm" "$build/app/$program" || status=$?
else
  UPDATETOOL_SERIALCOMM="$work/serialcomm" "$build/app/$program" --cli --accept-agreement --yes || status=$?
fi
kill "$phone_pid"; wait "$phone_pid" 2>/dev/null || true; phone_pid=""
if [ "$status" -ne 0 ]; then
  echo "demo: $program ended with status $status" >&2
  exit "$status"
fi

read -r address length < <("$build/tools/xbitool/xbitool" image "$container" "$work/image.bin")
if cmp --ignore-initial=0:"$address" --bytes="$length" "$work/image.bin" "$work/flash.bin"; then
  echo "demo: the phone's flash holds the container's image ($length bytes at $address)."
else
  echo "demo: the phone's flash differs from the container's image" >&2
  exit 1
fi
