#!/usr/bin/env bash
# Makes the Debian packages of a built tree with cpack, checks what each holds
# and depends on, unpacks them into a temporary root (dpkg-deb -x, nothing is
# installed on the machine) and runs from there: qelcall, and a host built with
# pkg-config against the unpacked -dev package.
# Arguments: BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check WHAT yes|no [DETAIL]
  if [ "$2" = yes ]; then echo "ok: $1"; else echo "FAILED: $1${3:+: $3}"; failures=$((failures + 1)); fi
}
yes_if() { if "$@"; then echo yes; else echo no; fi; }
contains() { case $1 in *"$2"*) echo yes ;; *) echo no ;; esac; }

(cd "$build" && cpack -G DEB -B "$work/out") > "$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
arch=$(dpkg --print-architecture)
echo "packages of version $version:"
for p in libdotnetinvoker1 libdotnetinvoker-dev qelcall; do
  deb=$work/out/${p}_${version}_${arch}.deb
  check "$p is made" "$(yes_if test -f "$deb")"
  [ -f "$deb" ] || continue
  echo "  $(basename "$deb"): $(dpkg-deb -f "$deb" Installed-Size) KiB installed; Depends: $(dpkg-deb -f "$deb" Depends)"
  dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' > "$work/$p.files"
  dpkg-deb -x "$deb" "$work/root"
done
[ "$failures" -eq 0 ] || exit 1
lib=$(sed -n 's/^set(CPACK_PACKAGING_INSTALL_PREFIX "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")/lib
holds() {  # holds PACKAGE FILE...
  local p=$1
  shift
  for f in "$@"; do grep -qx "$f" "$work/$p.files" || return 1; done
}
lacks() { ! grep -q "$2" "$work/$1.files"; }
# named DEPENDS PACKAGE: PACKAGE is among DEPENDS, or is what one of them
# depends on (libmono-corlib4.5-cil brings the package that holds mscorlib.dll).
named() {
  local list=$1 want=$2 d
  [ -n "$want" ] || return 1
  for d in $(echo "$list" | sed 's/([^)]*)//g; s/,/ /g'); do
    [ "$d" = "$want" ] && return 0
    dpkg-query -W -f='${Depends}\n' "$d" 2>/dev/null | sed 's/([^)]*)//g; s/[,|]/\n/g; s/ //g' | grep -qx "$want" && return 0
  done
  return 1
}
# The package that holds a file, as dpkg recorded its path: as given, with its
# links followed, or either without the merged /usr.
owner() {
  local real c found
  real=$(readlink -f "$1")
  for c in "$1" "$real" "${1#/usr}" "${real#/usr}"; do
    found=$({ dpkg -S "$c" 2>/dev/null || true; } | sed -n "1s/:.*//p")
    [ -n "$found" ] && { echo "$found"; return; }
  done
}

# Each file in one package: the library and its managed half in the runtime
# package, what a host builds with in -dev, the tool with its helper apart.
check "runtime: the library with its SONAME link" \
  "$(yes_if holds libdotnetinvoker1 "$lib/libdotnetinvoker.so.$version" "$lib/libdotnetinvoker.so.1")"
check "runtime: its managed half beside it" "$(yes_if holds libdotnetinvoker1 "$lib/DotNetFrameworkInvoker.dll")"
check "runtime: no headers, no link-time files" "$(yes_if lacks libdotnetinvoker1 'include/\|\.a$\|\.pc$\|\.so$')"
for f in /usr/include/dotnetinvoker/DotNetInvoker.h /usr/include/dotnetinvoker/QelValue.h "$lib/libqelvalue.a" \
         "$lib/libdotnetinvoker.so" "$lib/pkgconfig/dotnetinvoker.pc" "$lib/cmake/dotnetinvoker/dotnetinvokerConfig.cmake"; do
  check "dev: $f" "$(yes_if holds libdotnetinvoker-dev "$f")"
done
check "qelcall: the tool, its helper and the sample" \
  "$(yes_if holds qelcall /usr/bin/qelcall "$lib/QelcallDescribe.dll" /usr/share/dotnetinvoker/samples/Sample.dll)"
check "qelcall: not the library" "$(yes_if lacks qelcall libdotnetinvoker)"

# Dependencies: the package of every shared library the binaries need, and of
# the runtime's assemblies the library loads, is named; the others depend on
# this very version of the library.
deb_depends() { dpkg-deb -f "$work/out/${1}_${version}_${arch}.deb" Depends; }
for pair in "libdotnetinvoker1 $lib/libdotnetinvoker.so.$version" "qelcall /usr/bin/qelcall"; do
  read -r p binary <<< "$pair"
  resolved=$(LD_LIBRARY_PATH=$work/root$lib ldd "$work/root$binary")
  for so in $(readelf -d "$work/root$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    if [ "$so" = libdotnetinvoker.so.1 ]; then o=libdotnetinvoker1
    else o=$(owner "$(echo "$resolved" | awk -v so="$so" '$1 == so && $2 == "=>" {print $3} $1 ~ "/" so "$" {print $1}' | head -1)"); fi
    check "$p depends on ${o:-(no package)} (for $so)" "$(yes_if named "$(deb_depends "$p")" "$o")" "$(deb_depends "$p")"
  done
done
depends=$(deb_depends libdotnetinvoker1)
for dll in mscorlib.dll System.dll System.Core.dll; do
  o=$(owner "/usr/lib/mono/4.5/$dll")
  check "runtime depends on ${o:-(no package)} (for $dll)" "$(yes_if named "$depends" "$o")" "$depends"
done
for p in libdotnetinvoker-dev qelcall; do
  d=$(deb_depends "$p")
  check "$p depends on libdotnetinvoker1 (= $version)" "$(contains "$d" "libdotnetinvoker1 (= $version)")" "$d"
done

# From the unpacked root: qelcall runs on the packaged library (found through
# its own RPATH), and finds its helper and the library its managed half.
root=$work/root
sample=$root/usr/share/dotnetinvoker/samples/Sample.dll
out=$("$root/usr/bin/qelcall" --version 2>&1) || true
echo "$out" | sed 's/^/  /'
check "qelcall runs on the unpacked library" "$(contains "$out" "library $version ($root$lib/libdotnetinvoker.so.$version)")" "$out"
out=$("$root/usr/bin/qelcall" "$sample" Sample.Calculator -- Add long:2 long:3 2>&1) || true
check "qelcall calls the sample" "$(contains "$out" "return       long 5")" "$out"
out=$("$root/usr/bin/qelcall" describe "$sample" Sample.Grid 2>&1) || true
check "qelcall describes with its packaged helper" "$(contains "$out" "class Sample.Grid")" "$out"

# A host built with pkg-config from the unpacked -dev package: the .pc file
# finds its prefix from its own place, so the root needs no sysroot setting.
export PKG_CONFIG_PATH=$root$lib/pkgconfig
flags=$(pkg-config --cflags --libs dotnetinvoker)
echo "  pkg-config --cflags --libs dotnetinvoker: $flags"
check "pkg-config points into the root" "$(contains "$flags" "-I$root$lib/pkgconfig/../../include -L$root$lib/pkgconfig/../../lib ")" "$flags"
c++ -std=c++17 -o "$work/host" "$source/examples/minimal_host.cpp" $flags > "$work/cc.log" 2>&1 || cat "$work/cc.log"
check "the host builds" "$(yes_if test -x "$work/host")"
if [ -x "$work/host" ]; then
  resolved=$(LD_LIBRARY_PATH=$root$lib ldd "$work/host" | awk '$1 == "libdotnetinvoker.so.1" {print $3}')
  check "the host loads the unpacked library" "$(yes_if test "$resolved" = "$root$lib/libdotnetinvoker.so.1")" "$resolved"
  out=$(LD_LIBRARY_PATH=$root$lib "$work/host" "$sample" 2>&1) || true
  echo "  host: $out"
  check "the host calls the sample" "$(yes_if test "$out" = "Add(2, 3) = 5")" "$out"
fi
[ "$failures" -eq 0 ]
