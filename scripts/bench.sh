#!/usr/bin/env bash
# Installs what is missing, builds the library and the benchmark (Release, in
# build-bench) and runs it. Arguments go to the benchmark, e.g.
#   scripts/bench.sh --benchmark_filter=Add --benchmark_repetitions=5
# Without arguments each figure is run nine times, interleaved with the others
# in random order, and the table takes the medians: on a machine whose speed
# drifts, that keeps a figure and its baseline measured under the same drift.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/bench-build.sh
bench_build bench_invoker
if [ $# -eq 0 ]; then
    set -- --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true --benchmark_min_time=0.2
fi
exec "$build/bin/bench_invoker" "$@"
