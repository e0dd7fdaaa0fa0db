#!/usr/bin/env bash
# Installs the Debian packages that are missing on a Debian 12 machine for one
# of two jobs:
#   install-deps.sh demo   build the library and qelcall, and walk through the sample
#   install-deps.sh test   all of that, and the tests, sanitizers, fuzzers and benchmarks
#   install-deps.sh instructions   the benchmark under callgrind (scripts/instructions.sh)
# As root it runs apt-get; as another user it goes through sudo when there is
# one. Without either it names the missing packages and the command that
# installs them, and exits 1.
set -euo pipefail

job=${1:-test}
# Mono is the managed runtime the library embeds, with the C# compiler and the
# headers it is built against; qelcall reads its arrays with nlohmann-json.
demo=(mono-runtime libmono-2.0-dev mono-mcs libmono-corlib4.5-cil libmono-system4.0-cil
      libmono-system-core4.0-cil g++ cmake make pkg-config nlohmann-json3-dev)
case $job in
  demo) need=("${demo[@]}") ;;
  test) need=("${demo[@]}" googletest libgtest-dev libbenchmark-dev python3
              clang-14 libclang-rt-14-dev    # the sanitizers and libFuzzer
              clang-format-14) ;;            # the C++ style check
  instructions) need=("${demo[@]}" libbenchmark-dev valgrind) ;;
  *) echo "usage: $0 demo | test | instructions" >&2; exit 2 ;;
esac

missing=()
for p in "${need[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null) || status=""
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

apt=(apt-get install -y --no-install-recommends "${missing[@]}")
if [ "$EUID" -eq 0 ]; then
  run=(env DEBIAN_FRONTEND=noninteractive)
elif command -v sudo > /dev/null; then
  echo "install-deps.sh: installing with sudo: ${missing[*]}" >&2
  run=(sudo env DEBIAN_FRONTEND=noninteractive)
else
  case $job in
    demo) for_what="the build and the walk-through (scripts/demo.sh)" ;;
    test) for_what="the build and the tests (scripts/test.sh)" ;;
    instructions) for_what="the instruction counts (scripts/instructions.sh)" ;;
  esac
  # Builtins only: a machine this bare may lack more than sudo.
  {
    echo "install-deps.sh: ${#missing[@]} Debian package(s) needed for $for_what are missing:"
    echo "  ${missing[*]}"
    echo "Installing them needs root, and there is no sudo here. This one command does it"
    echo "(su asks for root's password; or have whoever looks after this machine run the"
    echo "part in quotes as root):"
    echo "  su -c 'apt-get update && ${apt[*]}'"
    echo "Then run this again."
  } >&2
  exit 1
fi
# The package lists may be missing or stale on a fresh machine.
if ! "${run[@]}" "${apt[@]}"; then
  "${run[@]}" apt-get update
  "${run[@]}" "${apt[@]}"
fi
