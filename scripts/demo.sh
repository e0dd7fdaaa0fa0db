#!/usr/bin/env bash
# Installs what is missing for it, builds the library, qelcall and the sample,
# and walks through the sample with qelcall, printing what the library
# answers. Commands that fail on purpose are headed as such; any other that
# fails, or one of those that does not fail as it should, makes the walk end
# with status 1.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh demo
build=${BUILD_DIR:-build}
mkdir -p "$build"
log=$build/demo-build.log
echo "== building (cmake, in $build; the build's output goes to $log)"
# Only what the walk-through runs: no tests, no benchmarks, so that neither
# GoogleTest nor Google Benchmark is needed.
if ! { cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DDNI_BENCH=OFF &&
       cmake --build "$build" -j"$(nproc)" --target qelcall Sample_assembly; } > "$log" 2>&1; then
  echo "== the build failed; its output:"
  cat "$log"
  exit 1
fi
cp samples/walk.qel samples/objects.qel "$build/samples/"
cd "$build"
export PATH="$PWD/bin:$PATH"

# Shows a command as it would be typed, runs it, and shows its exit status
# when it is not 0.
quote() {
  if [[ $1 =~ ^[A-Za-z0-9_./:=+,@%-]+$ ]]; then printf ' %s' "$1"; else printf " '%s'" "${1//\'/\'\\\'\'}"; fi
}
surprises=0
run_shown() {
  echo
  printf '$'
  for a in "$@"; do quote "$a"; done
  echo
  rc=0
  "$@" || rc=$?
}
show() {
  run_shown "$@"
  if [ "$rc" -ne 0 ]; then
    echo "(exit status $rc: NOT EXPECTED)"
    surprises=$((surprises + 1))
  fi
}
# fails STATUS WHY COMMAND...: a command that fails on purpose, with why.
fails() {
  local want=$1 why=$2
  shift 2
  echo
  echo "# fails on purpose: $why"
  run_shown "$@"
  if [ "$rc" -eq "$want" ]; then
    echo "(exit status $rc, as intended)"
  else
    echo "(exit status $rc: NOT EXPECTED, this should have been $want)"
    surprises=$((surprises + 1))
  fi
}

echo
echo "== what the sample offers to a host"
show qelcall describe samples/Sample.dll Sample.Grid

echo
echo "== overloads: the host types of the arguments choose"
show qelcall samples/Sample.dll Sample.Calculator -- Add long:2 long:3 -- Add double:2.5 double:0.25 -- Add string:"a" string:" b"
show qelcall samples/Sample.dll Sample.Calculator -- Add int:2 int:3

echo
echo "== by-reference and optional parameters"
show qelcall samples/Sample.dll Sample.Calculator -- Swap long:1 long:2 -- TryParse string:42 long:0
show qelcall samples/Sample.dll Sample.Calculator -- Greet string:World -- Greet string:World string:Hi

echo
echo "== arrays with null elements, and two dimensions (row by row in, column after column across)"
show qelcall samples/Sample.dll Sample.Calculator -- Sum 'long[]:[1,null,3]' -- Transpose 'double[,]:[[1,2,3],[4,5,6]]'
show qelcall --json samples/Sample.dll Sample.Calculator -- Scale 'double[]:[1,2.5]'

echo
echo "== properties and single elements (indexes from 1)"
show qelcall samples/Sample.dll Sample.Grid long:2 long:3 --set Cells 2 3 double:99 --get Cells --get Labels 2

echo
echo "== other host types"
show qelcall samples/Sample.dll Sample.Formatter -- AddTax decimal:19.99 decimal:0.2 -- AddDays datetime:"2024-02-28 12:00:00" long:1 -- Join 'string[]:["a",null,"c"]' string:/

echo
echo "== the platform's own static classes: the handle stands for the class (the runtime's"
echo "   own assemblies answer to their name, with or without .dll)"
show qelcall mscorlib System.Math -- Max long:3 long:4
show qelcall mscorlib.dll System.IO.Path -- Combine string:a string:b

echo
echo "== the platform's enumerations: a member's name, or an integer, in; the integer out"
system=/usr/lib/mono/4.5/System.dll
echo
echo "\$ qelcall describe $system System.Text.RegularExpressions.Regex | grep -m1 -A5 'RegexOptions options)\$'"
qelcall describe "$system" System.Text.RegularExpressions.Regex | grep -m1 -A5 'RegexOptions options)$'
show qelcall "$system" System.Text.RegularExpressions.Regex 'string:colou?r' 'string:IgnoreCase, CultureInvariant' -- IsMatch 'string:The COLOR red' --get Options

echo
echo "== SByte, Guid and TimeSpan on the platform's own value types: host integers and strings reach them"
corlib=/usr/lib/mono/4.5/mscorlib.dll
show qelcall "$corlib" System.TimeSpan long:1 long:30 long:0 -- Add string:00:00:30
show qelcall "$corlib" System.DateTime long:2024 long:1 long:2 long:3 long:4 long:5 --get TimeOfDay -- Subtract string:7.00:00:00
show qelcall "$corlib" System.Guid string:01234567-89AB-CDEF-0123-456789ABCDEF -- ToString -- op_Equality string:01234567-89ab-cdef-0123-456789abcdef string:01234567-89AB-CDEF-0123-456789ABCDEF
show qelcall "$corlib" System.SByte -- Parse string:-128

echo
echo "== failures, each on purpose: a failure prints the result code by name and number with"
echo "   the handle's error text (exit status 1); a value qelcall cannot read is a usage error"
echo "   (exit status 2), and nothing runs"
fails 1 "Divide(1, 0) throws DivideByZeroException, which comes back as its own code with its text" \
  qelcall samples/Sample.dll Sample.Calculator -- Divide long:1 long:0
fails 1 "Calculator has no method Nope; that code comes without a text, so qelcall says what it means and the closest names" \
  qelcall samples/Sample.dll Sample.Calculator -- Nope
fails 2 "'two' is not a whole number, so qelcall refuses it before anything runs" \
  qelcall samples/Sample.dll Sample.Calculator -- Add long:two long:3
fails 1 "IgnoreCas is no member of RegexOptions; the platform refuses the name" \
  qelcall "$system" System.Text.RegularExpressions.Regex string:a string:IgnoreCas
fails 1 "0123 is not a Guid in its fixed form; the platform refuses the text" \
  qelcall "$corlib" System.Guid string:01234567-89AB-CDEF-0123-456789ABCDEF -- op_Equality string:01234567-89ab-cdef-0123-456789abcdef string:0123

echo
echo "== a script: one instance over several steps"
show cat samples/walk.qel
fails 1 "the script's line 11 divides by zero, and a script stops at its first failing line" \
  qelcall run samples/walk.qel

echo
echo "== objects that have no host value, named and passed on, in both domains"
show cat samples/objects.qel
show qelcall run samples/objects.qel
show qelcall run --domain isolated samples/objects.qel

echo
if [ "$surprises" -ne 0 ]; then
  echo "== $surprises command(s) did not answer as expected (marked NOT EXPECTED above)"
  exit 1
fi
echo "== done: every command answered as expected"
