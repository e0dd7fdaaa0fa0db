#!/usr/bin/env bash
# The set-up script as a user without root, with and without sudo, and as
# root, against a fake dpkg-query that reports some packages missing. Commands
# that would install anything are fakes that only say how they were called.
# Run as root (as CI does), the cases of a user run as the unprivileged uid
# 65534 through setpriv.
set -euo pipefail
script=$1

# Under /tmp whatever TMPDIR says: the unprivileged user must reach it.
work=$(mktemp -d /tmp/install_deps_test.XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cp "$script" "$work/install-deps.sh"

# bin/: a base system's tools without sudo, and the fakes. FAKE_INSTALLED
# lists the packages the fake dpkg-query reports installed.
mkdir "$work/bin" "$work/sudo-bin"
for tool in env cat grep sed id; do ln -s "$(command -v $tool)" "$work/bin/$tool"; done
cat > "$work/bin/dpkg-query" <<'FAKE'
#!/bin/bash
for p in $FAKE_INSTALLED; do [ "$p" = "${!#}" ] && { printf 'install ok installed'; exit 0; }; done
echo "dpkg-query: no packages found matching ${!#}" >&2
exit 1
FAKE
cat > "$work/bin/apt-get" <<'FAKE'
#!/bin/bash
echo "ran: apt-get $* (as uid $EUID)"
FAKE
cat > "$work/sudo-bin/sudo" <<'FAKE'
#!/bin/bash
echo "ran: sudo $*"
FAKE
chmod 755 "$work"/bin/* "$work"/sudo-bin/* "$work/bin" "$work/sudo-bin"

failures=0
check() {  # check WHAT CONDITION-RESULT
  if [ "$2" = yes ]; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
has() { case $1 in *"$2"*) echo yes ;; *) echo no ;; esac; }
lacks() { case $1 in *"$2"*) echo no ;; *) echo yes ;; esac; }
ends() { [ "${1##*$'\n'}" = "$2" ] && echo yes || echo no; }  # the last line is exactly

# as_user PATH JOB: the script's output (both streams) and, last, its status.
as_user() {
  local cmd=(env PATH="$1" FAKE_INSTALLED="$FAKE_INSTALLED" /bin/bash "$work/install-deps.sh" "$2")
  if [ "$EUID" -eq 0 ]; then cmd=(setpriv --reuid=65534 --regid=65534 --clear-groups "${cmd[@]}"); fi
  local rc=0
  (cd "$work" && "${cmd[@]}") 2>&1 || rc=$?
  echo "status $rc"
}

# Without root and without sudo: the missing packages, the one command, status 1.
FAKE_INSTALLED="g++ make cmake"
out=$(as_user "$work/bin" demo)
printf '%s\n' "--- demo, no root, no sudo:" "$out" "---"
check "status 1" "$(ends "$out" "status 1")"
check "names the missing packages" "$(has "$out" "  mono-runtime libmono-2.0-dev mono-mcs")"
check "leaves out what is installed" "$(lacks "$out" " g++ ")"
check "gives the command" "$(has "$out" "su -c 'apt-get update && apt-get install -y --no-install-recommends mono-runtime ")"
check "the walk-through needs no test frameworks" "$(lacks "$out" googletest)"
check "runs nothing" "$(lacks "$out" "ran:")"
out=$(as_user "$work/bin" test)
check "the tests need the rest" "$(has "$out" "googletest libgtest-dev libbenchmark-dev python3 clang-14")"
check "the tests: status 1" "$(ends "$out" "status 1")"

# With sudo: installs the missing packages through it.
out=$(as_user "$work/sudo-bin:$work/bin" demo)
printf '%s\n' "--- demo, no root, sudo:" "$out" "---"
check "through sudo" "$(has "$out" "ran: sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends mono-runtime")"
check "sudo: status 0" "$(ends "$out" "status 0")"

# Nothing missing: nothing said, nothing run, even without a way to install.
FAKE_INSTALLED="mono-runtime libmono-2.0-dev mono-mcs libmono-corlib4.5-cil libmono-system4.0-cil
  libmono-system-core4.0-cil g++ cmake make pkg-config nlohmann-json3-dev"
out=$(as_user "$work/bin" demo)
check "nothing missing: silent, status 0" "$([ "$out" = "status 0" ] && echo yes || echo no)"

# As root: apt-get itself.
if [ "$EUID" -eq 0 ]; then
  FAKE_INSTALLED=""
  rc=0
  out=$(cd "$work" && env PATH="$work/bin" FAKE_INSTALLED="" /bin/bash "$work/install-deps.sh" demo 2>&1) || rc=$?
  check "root: apt-get as root" "$(has "$out" "ran: apt-get install -y --no-install-recommends mono-runtime")"
  check "root: status 0" "$([ $rc -eq 0 ] && echo yes || echo no)"
else
  echo "(not root: the root case is not run)"
fi

out=$(as_user "$work/bin" everything)
check "an unknown job is a usage error" "$(ends "$out" "status 2")"

[ "$failures" -eq 0 ]
