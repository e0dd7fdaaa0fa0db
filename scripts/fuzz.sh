#!/usr/bin/env bash
# Runs each fuzzer for a bounded time from its corpus in the repository and
# prints the figures: executions, time, new inputs, crashes and leaks.
# Fails when a fuzzer found anything or did not finish its run.
#
#   scripts/fuzz.sh [SECONDS_EACH] [BUILD_DIR] [--merge]
#
# DNI_WERROR=ON in the environment makes compiler warnings errors (CI sets it).
#
# --merge adds the new inputs that widen coverage to fuzz/corpus/ (keep the
# corpora small: merge after a long run, not after every short one).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${2:-build-fuzz}
merge=${3:-}

CXX=${FUZZ_CXX:-clang++-14}
CC=${FUZZ_CC:-clang-14}
CC=$CC CXX=$CXX cmake -S . -B "$build" -DDNI_FUZZ=ON -DDNI_WERROR="${DNI_WERROR:-OFF}" -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_values fuzz_operations

# The runtime is never shut down: what it holds for itself at exit is not a
# leak of ours (see fuzz/lsan-mono.supp).
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan-mono.supp:print_suppressions=0"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
printf '%-16s %10s %8s %8s %6s %s\n' fuzzer executions seconds exec/s new verdict
for name in values operations; do
  fuzzer="$build/bin/fuzz_$name"
  # The fuzzer runs from its own directory: a relative build directory is made absolute first.
  [[ "$fuzzer" = /* ]] || fuzzer="$PWD/$fuzzer"
  mkdir -p "$work/$name/new" "$work/$name/artifacts"
  log="$work/$name/log"
  status=0
  # New inputs go to a scratch directory; the repository's corpus only seeds.
  # -timeout: one input that runs this long is a hang, and reported as one.
  # -report_slow_units: one that runs this long is saved and fails the run
  # too (it found a walk over an empty array dimension of 2^31-1); the bound
  # leaves room for a slow machine.
  # A sequence of operations needs room: let its inputs be long from the start.
  extra=()
  [ "$name" = operations ] && extra=(-max_len=1024 -len_control=0)
  (cd "$work/$name" && "$fuzzer" -max_total_time="$seconds" -timeout=60 -report_slow_units=30 -print_final_stats=1 "${extra[@]}" \
      -artifact_prefix="$work/$name/artifacts/" "$work/$name/new" "$OLDPWD/fuzz/corpus/$name") \
      > "$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  added=$(sed -n 's/^stat::new_units_added: *//p' "$log")
  found=$(ls "$work/$name/artifacts" | wc -l)
  # A runtime crash can end a process with status 0: libFuzzer's own closing
  # line and statistics must be there too.
  if [ "$status" -ne 0 ] || [ "$found" -ne 0 ] || [ -z "$runs" ] || ! grep -q '^Done [0-9]* runs in' "$log"; then
    verdict="FAILED (exit status $status, $found inputs saved)"
    failed=1
    tail -60 "$log"
    for f in "$work/$name/artifacts"/*; do
      [ -e "$f" ] || continue
      mkdir -p "$build/fuzz-artifacts"
      cp "$f" "$build/fuzz-artifacts/"
      echo "saved $build/fuzz-artifacts/$(basename "$f")"
    done
  else
    verdict="no crash, no leak"
  fi
  printf '%-16s %10s %8s %8s %6s %s\n' "fuzz_$name" "${runs:-?}" "$seconds" "${rate:-?}" "${added:-?}" "$verdict"
  if [ "$merge" = "--merge" ] && [ "$failed" -eq 0 ]; then
    # Edges only (no hit-count features): the smallest set that keeps every edge.
    (cd "$work/$name" && "$fuzzer" -merge=1 -use_counters=0 "$OLDPWD/fuzz/corpus/$name" "$work/$name/new") \
      > "$work/$name/merge.log" 2>&1
    echo "fuzz/corpus/$name: $(ls "fuzz/corpus/$name" | wc -l) inputs"
  fi
done
exit $failed
