#!/usr/bin/env bash
# Installs what is missing, builds everything from scratch and runs every test.
# Every build it makes treats compiler warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
# Every C++ file in the project's style.
bash scripts/check-format.sh
build=${BUILD_DIR:-build-test}
rm -rf "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDNI_WERROR=ON
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"

# The native value layer (value container, argument list, VARIANT layer) under
# AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer: its own
# tests, and the reliability tests that drive it through the library.
asan="$build-asan"
rm -rf "$asan"
cmake -S . -B "$asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDNI_SANITIZE=ON -DDNI_WERROR=ON
# The binaries behind those tests (a binary may run as more than one test).
asan_tests=$(ctest --test-dir "$asan" -N -R '^(native_|host_reliability_)' | sed -n 's/^ *Test *#[0-9]*: *//p' |
             sed 's/_plain_path$//' | sort -u)
cmake --build "$asan" -j"$(nproc)" --target $asan_tests
LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan-mono.supp:print_suppressions=0" \
  ctest --test-dir "$asan" -R '^(native_|host_reliability_)' --output-on-failure -j"$(nproc)"

# Long runs with their memory figures.
bash scripts/soak.sh "$build"

# A short pass of each fuzzer from its corpus.
DNI_WERROR=ON bash scripts/fuzz.sh "${FUZZ_SECONDS:-60}" "$build-fuzz"
