#!/usr/bin/env bash
# Installs what is missing, builds the thread benchmark (Release, in
# build-bench) and runs it with no suspend policy set (the library then
# chooses preemptive) and under the runtime's own default, hybrid.
# Arguments go to the benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/bench-build.sh
bench_build bench_threads
if [ $# -eq 0 ]; then
    set -- --benchmark_enable_random_interleaving=true --benchmark_min_time=0.3
fi
status=0
# Without MONO_THREADS_SUSPEND the library starts the runtime under
# preemptive suspend; hybrid is the runtime's own default.
for policy in default hybrid; do
    echo "== thread suspend policy: $policy"
    if [ "$policy" = default ]; then
        env -u MONO_THREADS_SUSPEND "$build/bin/bench_threads" "$@" || status=1
    else
        MONO_THREADS_SUSPEND=$policy "$build/bin/bench_threads" "$@" || status=1
    fi
done
exit $status
