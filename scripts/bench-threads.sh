#!/usr/bin/env bash
# Installs what is missing, builds the thread benchmark (Release, in
# build-bench) and runs it under the runtime's default suspend policy and
# under preemptive suspend. Arguments go to the benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/bench-build.sh
bench_build bench_threads
if [ $# -eq 0 ]; then
    set -- --benchmark_enable_random_interleaving=true --benchmark_min_time=0.3
fi
status=0
for policy in default preemptive; do
    echo "== thread suspend policy: $policy"
    if [ "$policy" = default ]; then
        env -u MONO_THREADS_SUSPEND "$build/bin/bench_threads" "$@" || status=1
    else
        MONO_THREADS_SUSPEND=$policy "$build/bin/bench_threads" "$@" || status=1
    fi
done
exit $status
