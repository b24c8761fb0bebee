#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the test build (ASan + UBSan) and
# runs every test. Usage: bash scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

# The program that ships, hardened, without sanitizers and without tests: the
# package test builds its package and checks it (readelf, test hooks, keys).
release=build/release
cmake -S . -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DUPDATETOOL_TESTS=OFF \
  -DUPDATETOOL_BENCH=OFF -DUPDATETOOL_WERROR=ON >/dev/null
cmake --build "$release" -j "$(nproc)" --target UpdateTool

build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DUPDATETOOL_SANITIZE=ON \
  -DUPDATETOOL_WERROR=ON -DUPDATETOOL_PACKAGE_BUILD_DIR="$PWD/$release" >/dev/null
cmake --build "$build" -j "$(nproc)"
# Most tests wait on serial lines and simulated phones, not on the processor:
# three at a time per core.
ctest_jobs=$(( $(nproc) * 3 ))
ctest --test-dir "$build" -j "$ctest_jobs" --output-on-failure --timeout 300

# ThreadSanitizer over the tests that run more than one thread: the host's
# threads, the update thread and its callbacks, the simulated phone and the
# end-to-end runs of the program file (built with ThreadSanitizer too).
tsan=build/tsan
tsan_targets=(host_tests e2e_tests engine_session_tests phonesim_tests bfb_session_tests)
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DUPDATETOOL_TSAN=ON \
  -DUPDATETOOL_BENCH=OFF -DUPDATETOOL_WERROR=ON >/dev/null
cmake --build "$tsan" -j "$(nproc)" --target "${tsan_targets[@]}"
tsan_regex=$(IFS='|'; echo "^(${tsan_targets[*]})\\.")
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir "$tsan" -j "$ctest_jobs" -R "$tsan_regex" --output-on-failure --timeout 300

# The Windows program files (CMakePresets.json, preset windows): cross-built
# with MinGW-w64 (the build-time tools and the whole-program tests' Linux
# driver from a build for this machine, made by the same preset), the
# portable tests and the platform layer's under Wine, the program files run
# whole under Wine against simulated phones (one at a time: they share the
# prefix's COM ports), and the zip package made and looked into.
cmake --preset windows -DUPDATETOOL_WERROR=ON >/dev/null
cmake --build --preset windows -j "$(nproc)"
ctest --preset windows -j "$ctest_jobs"

# Every parser of outside bytes under libFuzzer for a short, fixed time on top
# of its corpus, so an input that once crashed fails CI again.
bash scripts/fuzz.sh 20
