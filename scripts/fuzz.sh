#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer + ASan + UBSan) in build/fuzz
# and runs each for a given time on top of its committed corpus. A crash
# fails the run and leaves its input as build/fuzz/findings/<target>/crash-*.
#
# Usage: bash scripts/fuzz.sh [SECONDS] [TARGET...]      (default 20 s, all targets)
#   FUZZ_JOBS=N       build parallelism (default 2)
#   FUZZ_PARALLEL=N   targets fuzzed at once (default: the number of cores)
#   FUZZ_RUNS=N       stop each target after N executions; with SECONDS above 0
#                     also after that time, whichever comes first (the long local
#                     run, to 10 million without a time limit:
#                     FUZZ_RUNS=10000000 bash scripts/fuzz.sh 0)
# New inputs that reach new code go to build/fuzz/findings/<target>/new, never
# into the committed corpus; add one there by hand when it shows a fault.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-20}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(container_read_fuzz payload_load_fuzz loader_frame_fuzz bfb_frame_fuzz
           probe_answer_fuzz com_port_identify_fuzz language_table_fuzz phonesim_scenario_fuzz
           dib_attach_fuzz serial_table_fuzz profile_file_fuzz sysfs_details_fuzz cli_options_fuzz)
fi

build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DUPDATETOOL_FUZZ=ON -DUPDATETOOL_TESTS=OFF -DUPDATETOOL_BENCH=OFF >/dev/null
cmake --build "$build" -j "${FUZZ_JOBS:-2}" --target "${targets[@]}"

# One target runs on each core at a time; each gets its whole time.
fuzz_one() {
  local target=$1
  local corpus=fuzz/corpus/$target
  local findings=$build/findings/$target
  mkdir -p "$findings/new"
  local limit=(-max_total_time="$seconds")
  if [ -n "${FUZZ_RUNS:-}" ]; then
    limit=(-runs="$FUZZ_RUNS")
    if [ "$seconds" -gt 0 ]; then limit+=(-max_total_time="$seconds"); fi
  fi
  "$build/fuzz/$target" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$findings/new" "$corpus" >"$findings/log.txt" 2>&1
}

parallel=${FUZZ_PARALLEL:-$(nproc)}
declare -A status_of
pids=()
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  fuzz_one "$target" &
  pids+=("$!:$target")
done
for entry in "${pids[@]}"; do
  if wait "${entry%%:*}"; then status_of[${entry#*:}]=0; else status_of[${entry#*:}]=1; fi
done

failed=0
for target in "${targets[@]}"; do
  log=$build/findings/$target/log.txt
  echo "== $target"
  if [ "${status_of[$target]}" -ne 0 ]; then
    failed=1
    tail -n 60 "$log"
  fi
  grep -E "stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb" "$log" |
    tr '\n' ' ' || true
  echo
done
exit $failed
