#!/usr/bin/env bash
# Instructions per call of the benchmark's main operations, with the host's
# own value classes (bench/HostValue.h), under the hybrid suspend policy and
# under the library's default. Installs what is missing and builds the
# benchmark as scripts/bench.sh does.
#
# Each figure runs under callgrind twice, once with N calls and once with 2N
# (bench_invoker --iterations); (instructions of 2N - instructions of N) / N
# is what one more call costs, with the runtime's start-up, the fixture's
# loading and the first call's planning cancelled out. The count is of every
# thread of the process, so work a call leaves to the collector counts too.
#   scripts/instructions.sh            N = 2000
#   INSTRUCTIONS_N=5000 scripts/instructions.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh instructions
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
source scripts/bench-build.sh
if ! bench_build bench_invoker > "$out/build.log" 2>&1; then
    tail -n 30 "$out/build.log" >&2
    exit 1
fi

n=${INSTRUCTIONS_N:-2000}
# figure shown | benchmark name
figures=(
    "Add(int,int)|Add/OursHostValue"
    "Mix, 5 coerced args|Mix/OursHostValue"
    "Measure(string,int)|Text/OursHostValue"
    "property get|Property/GetOursHostValue"
    "property set|Property/SetOursHostValue"
    "array element read|ArrayElement/OursHostValue"
    "array element write|ArrayElement/WriteOursHostValue"
    "CreateInstance(int,string)|CreateInstance/OursHostValue"
    "  Add: thunk floor|Add/ThunkFloor"
    "  Add: hand-written invoke|Add/HandWritten"
    "  get: thunk floor|Property/GetThunkFloor"
    "  get: hand-written invoke|Property/GetHandWritten"
)
policies=(hybrid default)

# One run: the instructions the whole process executed.
run() {
    local policy=$1 bench=$2 iterations=$3 file=$4
    local env=(env -u MONO_THREADS_SUSPEND)
    [ "$policy" = default ] || env+=(MONO_THREADS_SUSPEND="$policy")
    # The runtime patches the code it generated: callgrind has to see that.
    if ! "${env[@]}" valgrind --tool=callgrind --smc-check=all-non-file --callgrind-out-file=/dev/null \
        "$build/bin/bench_invoker" --iterations="$iterations" --benchmark_filter="^${bench}/iterations:" \
        > "$file.log" 2>&1; then
        echo "failed" > "$file"
        return
    fi
    # A figure that stopped with an error, or that did not run at all.
    if grep -q "ERROR OCCURRED" "$file.log" || ! grep -q "^${bench}/iterations:$iterations " "$file.log"; then
        echo "failed" > "$file"
        return
    fi
    sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' "$file.log" > "$file"
}

jobs=$(nproc)
i=0
for policy in "${policies[@]}"; do
    for figure in "${figures[@]}"; do
        bench=${figure#*|}
        key=$(echo "$policy-$bench" | tr '/' '_')
        for iterations in "$n" $((2 * n)); do
            run "$policy" "$bench" "$iterations" "$out/$key-$iterations" &
            i=$((i + 1))
            if [ $((i % jobs)) -eq 0 ]; then wait; fi
        done
    done
done
wait

per_call() {
    local key=$1 once twice
    once=$(cat "$out/$key-$n")
    twice=$(cat "$out/$key-$((2 * n))")
    if [[ "$once" =~ ^[0-9]+$ && "$twice" =~ ^[0-9]+$ ]]; then
        echo $(((twice - once) / n))
    else
        echo "failed"
    fi
}

echo "Instructions per call (callgrind, (2N calls - N calls) / N, N = $n), host value classes"
echo "default: MONO_THREADS_SUSPEND unset, the library's choice"
printf '%-30s %12s %12s\n' "operation" "${policies[@]}"
failed=0
for figure in "${figures[@]}"; do
    shown=${figure%|*}
    bench=${figure#*|}
    row=()
    for policy in "${policies[@]}"; do
        key=$(echo "$policy-$bench" | tr '/' '_')
        value=$(per_call "$key")
        [ "$value" = failed ] && failed=1 && cp "$out/$key-$n.log" "/tmp/instructions-$key.log"
        row+=("$value")
    done
    printf '%-30s %12s %12s\n' "$shown" "${row[@]}"
done
if [ $failed -ne 0 ]; then
    echo "some figures failed; their logs are in /tmp/instructions-*.log" >&2
    exit 1
fi
