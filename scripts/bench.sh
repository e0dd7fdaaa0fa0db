#!/usr/bin/env bash
# Installs what is missing, builds the library and the benchmark (Release, in
# build-bench) and runs it. Arguments go to the benchmark, e.g.
#   scripts/bench.sh --benchmark_filter=Add --benchmark_repetitions=5
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${BUILD_DIR:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build "$build" -j"$(nproc)" --target bench_invoker
exec "$build/bin/bench_invoker" "$@"
