#!/usr/bin/env bash
# Installs what is missing, builds the library, qelcall and the sample, and
# walks through the sample with qelcall, printing what the library answers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${BUILD_DIR:-build}
echo "== building (cmake, $build)"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" -j"$(nproc)" --target qelcall Sample_assembly > /dev/null
cp samples/walk.qel "$build/samples/walk.qel"
cd "$build"
export PATH="$PWD/bin:$PATH"

# Shows a command as it would be typed, runs it, and shows its exit status
# when it is not 0.
quote() {
  if [[ $1 =~ ^[A-Za-z0-9_./:=+,@%-]+$ ]]; then printf ' %s' "$1"; else printf " '%s'" "${1//\'/\'\\\'\'}"; fi
}
show() {
  echo
  printf '$'
  for a in "$@"; do quote "$a"; done
  echo
  local rc=0
  "$@" || rc=$?
  [ "$rc" -eq 0 ] || echo "(exit status $rc)"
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
echo "== the platform's own static classes: the handle stands for the class"
show qelcall mscorlib.dll System.Math -- Max long:3 long:4
show qelcall mscorlib.dll System.IO.Path -- Combine string:a string:b

echo
echo "== the platform's enumerations: a member's name, or an integer, in; the integer out"
system=/usr/lib/mono/4.5/System.dll
echo
echo "\$ qelcall describe $system System.Text.RegularExpressions.Regex | grep -m1 -A5 'RegexOptions options)\$'"
qelcall describe "$system" System.Text.RegularExpressions.Regex | grep -m1 -A5 'RegexOptions options)$'
show qelcall "$system" System.Text.RegularExpressions.Regex 'string:colou?r' 'string:IgnoreCase, CultureInvariant' -- IsMatch 'string:The COLOR red' --get Options
show qelcall "$system" System.Text.RegularExpressions.Regex string:a string:IgnoreCas

echo
echo "== SByte, Guid and TimeSpan on the platform's own value types: host integers and strings reach them"
corlib=/usr/lib/mono/4.5/mscorlib.dll
show qelcall "$corlib" System.TimeSpan long:1 long:30 long:0 -- Add string:00:00:30
show qelcall "$corlib" System.DateTime long:2024 long:1 long:2 long:3 long:4 long:5 --get TimeOfDay -- Subtract string:7.00:00:00
show qelcall "$corlib" System.Guid string:01234567-89AB-CDEF-0123-456789ABCDEF -- ToString -- op_Equality string:01234567-89ab-cdef-0123-456789abcdef string:01234567-89AB-CDEF-0123-456789ABCDEF -- op_Equality string:01234567-89ab-cdef-0123-456789abcdef string:0123
show qelcall "$corlib" System.SByte -- Parse string:-128

echo
echo "== failures: a result code with the error text, and a usage error"
show qelcall samples/Sample.dll Sample.Calculator -- Divide long:1 long:0
show qelcall samples/Sample.dll Sample.Calculator -- Nope
show qelcall samples/Sample.dll Sample.Calculator -- Add long:two long:3

echo
echo "== a script: one instance over several steps"
show cat samples/walk.qel
show qelcall run samples/walk.qel
