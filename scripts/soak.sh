#!/usr/bin/env bash
# The soak: a million method calls with by-reference results on one handle,
# a hundred thousand handles, a hundred thousand handles filled with results,
# ten-million-element arrays in and out,
# isolated-domain cycles, calls from two thousand host threads in turn and
# twenty thousand object handles in the isolated domain,
# with resident memory and both heaps measured as each phase warms up and at
# its end. Prints its figures; fails when a call answers wrongly or memory
# grows past a phase's bound.
#
#   scripts/soak.sh [BUILD_DIR] [--scale F] [--only PHASE]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
shift || true
if [ ! -x "$build/bin/dni_soak" ] || [ ! -f "$build/fixtures/ReliabilityTarget.dll" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
  cmake --build "$build" -j"$(nproc)" --target dni_soak ReliabilityTarget_assembly
fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
"$build/bin/dni_soak" "$build/fixtures/ReliabilityTarget.dll" "$@" | tee "$out" || status=$?
# A runtime crash can end a process with status 0: the summary line decides too.
if [ "$status" -ne 0 ] || ! grep -q '^soak passed$' "$out"; then
  echo "soak failed (exit status $status)" >&2
  exit 1
fi
