#!/usr/bin/env bash
# Installs what the build and the tests need on a fresh Debian 12 machine.
# Mono is the managed runtime the library embeds; the rest is usually present already.
set -euo pipefail

need=(mono-runtime libmono-2.0-dev mono-mcs libmono-system-core4.0-cil
      libmono-corlib4.5-cil libmono-system4.0-cil
      g++ cmake make pkg-config googletest libgtest-dev libbenchmark-dev
      nlohmann-json3-dev python3
      clang-14 libclang-rt-14-dev)  # the sanitizers and libFuzzer of the reliability checks
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
# The package lists may be missing or stale on a fresh machine.
if ! $SUDO apt-get install -y --no-install-recommends "${missing[@]}"; then
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
