#!/usr/bin/env bash
# Installs the build into a temporary prefix, then builds and runs host programs against it: a
# C++ host through find_package(tarsic) and a C host through pkg-config. Both call zlInit and
# zlPing; the installed libraries carry their so-versions and the demo stands beside them (or,
# for a build without the demo, is absent).
#
#   installhost.sh BUILD_DIR HOST_SOURCE_DIR with-demo|without-demo
set -euo pipefail
build=$1 host=$2 demo=${3:-with-demo}
work=$(mktemp -d /tmp/tarsic-install.XXXXXX)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
# The hosts are built with the build's own compilers: a sanitized build's link options name the
# run-time of the compiler that made it.
cache() { sed -n "s|^$1:[A-Z]*=||p" "$build/CMakeCache.txt"; }
cc=$(cache CMAKE_C_COMPILER) cxx=$(cache CMAKE_CXX_COMPILER)
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
libdir=$prefix/lib
[ -d "$prefix/lib64" ] && libdir=$prefix/lib64
[ -d "$prefix/lib/$("$cc" -dumpmachine)" ] && libdir=$prefix/lib/$("$cc" -dumpmachine)
for lib in zlcommon tarsiccommon tarsiccore; do
  [ -f "$libdir/lib$lib.so.1.0.0" ] && [ -L "$libdir/lib$lib.so.1" ] && [ -L "$libdir/lib$lib.so" ] \
    || { echo "FAILED: lib$lib with its so-version links is not installed"; ls -l "$libdir"; exit 1; }
  soname=$(objdump -p "$libdir/lib$lib.so.1.0.0" | awk '/SONAME/ {print $2}')
  [ "$soname" = "lib$lib.so.1" ] || { echo "FAILED: SONAME of lib$lib is $soname"; exit 1; }
done
if [ "$demo" = with-demo ]; then
  [ -x "$prefix/bin/tarsic" ] || { echo "FAILED: the demo is not installed"; exit 1; }
else
  [ ! -e "$prefix/bin/tarsic" ] || { echo "FAILED: a demo is installed from a build without it"; exit 1; }
fi
[ -f "$prefix/include/tarsic/tarsiccore/exporttarsiccoreasync.h" ] || { echo "FAILED: headers"; exit 1; }
if find "$prefix/include" -path '*/tests/*' | grep -q .; then echo "FAILED: test headers installed"; exit 1; fi

cmake -S "$host" -B "$work/host-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" >"$work/host-configure.log" \
  || { cat "$work/host-configure.log"; exit 1; }
cmake --build "$work/host-build" >"$work/host-build.log" || { cat "$work/host-build.log"; exit 1; }
(cd "$work" && "$work/host-build/host" "$work/cxx-root")

export PKG_CONFIG_PATH=$libdir/pkgconfig
flags=$(pkg-config --cflags --libs tarsic)
"$cc" -std=c11 -o "$work/chost" "$host/chost.c" $flags
(cd "$work" && LD_LIBRARY_PATH=$libdir "$work/chost" "$work/c-root")
echo "installed SDK: C++ host and C host answered"
