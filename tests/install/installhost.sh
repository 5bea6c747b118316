#!/usr/bin/env bash
# Installs the build twice into temporary prefixes, as it is and with --strip, and builds and runs
# host programs against them: a C++ host through find_package(tarsic) against the first, a C host
# through pkg-config against the stripped one. Both call zlInit and zlPing. The installed
# libraries carry their so-versions and a RUNPATH of $ORIGIN (they find each other wherever the
# prefix is), the stripped ones no debug sections, and the demo stands beside them (or, for a
# build without the demo, is absent). Neither host is run with LD_LIBRARY_PATH: each finds the
# libraries through the RUNPATH of its own executable.
#
#   installhost.sh BUILD_DIR HOST_SOURCE_DIR with-demo|without-demo
set -euo pipefail
build=$1 host=$2 demo=${3:-with-demo}
work=$(mktemp -d /tmp/tarsic-install.XXXXXX)
trap 'rm -rf "$work"' EXIT
unset LD_LIBRARY_PATH
# The hosts are built with the build's own compilers: a sanitized build's link options name the
# run-time of the compiler that made it.
cache() { sed -n "s|^$1:[A-Z]*=||p" "$build/CMakeCache.txt"; }
cc=$(cache CMAKE_C_COMPILER) cxx=$(cache CMAKE_CXX_COMPILER)
fail() { echo "FAILED: $*"; exit 1; }

# Installs into $1 (further arguments go to cmake --install), checks what every install holds and
# sets libdir to the prefix's library folder.
install_into() {
  local prefix=$1
  shift
  cmake --install "$build" --prefix "$prefix" "$@" >"$work/install.log" \
    || { cat "$work/install.log"; fail "cmake --install $*"; }
  libdir=$prefix/lib
  [ -d "$prefix/lib64" ] && libdir=$prefix/lib64
  [ -d "$prefix/lib/$("$cc" -dumpmachine)" ] && libdir=$prefix/lib/$("$cc" -dumpmachine)
  local lib soname
  for lib in zlcommon tarsiccommon tarsiccore; do
    [ -f "$libdir/lib$lib.so.1.0.0" ] && [ -L "$libdir/lib$lib.so.1" ] && [ -L "$libdir/lib$lib.so" ] \
      || { ls -l "$libdir"; fail "lib$lib with its so-version links is not installed"; }
    soname=$(objdump -p "$libdir/lib$lib.so.1.0.0" | awk '/SONAME/ {print $2}')
    [ "$soname" = "lib$lib.so.1" ] || fail "SONAME of lib$lib is $soname"
    # A sanitized build adds its run-time's folder after $ORIGIN.
    readelf -d "$libdir/lib$lib.so.1.0.0" | grep -E 'RUNPATH.*\[(.*:)?\$ORIGIN(:.*)?\]' >/dev/null \
      || { readelf -d "$libdir/lib$lib.so.1.0.0" | grep -E 'R(UN)?PATH'; fail "lib$lib has no RUNPATH \$ORIGIN"; }
  done
  # libtarsiccore's own SDK dependencies resolve beside it, through its RUNPATH alone.
  if ldd "$libdir/libtarsiccore.so.1" | grep 'not found'; then fail "libtarsiccore's dependencies"; fi
  if [ "$demo" = with-demo ]; then
    [ -x "$prefix/bin/tarsic" ] || fail "the demo is not installed"
  else
    [ ! -e "$prefix/bin/tarsic" ] || fail "a demo is installed from a build without it"
  fi
  [ -f "$prefix/include/tarsic/tarsiccore/exporttarsiccoreasync.h" ] || fail "headers"
  if find "$prefix/include" -path '*/tests/*' | grep -q .; then fail "test headers installed"; fi
}

install_into "$work/prefix"
cmake -S "$host" -B "$work/host-build" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" >"$work/host-configure.log" \
  || { cat "$work/host-configure.log"; exit 1; }
cmake --build "$work/host-build" >"$work/host-build.log" || { cat "$work/host-build.log"; exit 1; }
(cd "$work" && "$work/host-build/host" "$work/cxx-root")
full=$(du -sh "$work/prefix" | cut -f1)
rm -rf "$work/prefix" "$work/host-build"

install_into "$work/stripped" --strip
binaries=("$libdir"/lib*.so.1.0.0)
[ "$demo" = with-demo ] && binaries+=("$work/stripped/bin/tarsic")
for file in "${binaries[@]}"; do
  if readelf -S --wide "$file" | grep -E '\.(z?debug_[a-z_]+|gnu_debuglink)\b'; then
    fail "$file keeps debug sections after --strip"
  fi
done
# The C host is built as the README tells a host to: the pkg-config flags and an rpath to the
# SDK's library folder.
export PKG_CONFIG_PATH=$libdir/pkgconfig
flags=$(pkg-config --cflags --libs tarsic)
"$cc" -std=c11 -o "$work/chost" "$host/chost.c" $flags -Wl,-rpath,"$(pkg-config --variable=libdir tarsic)"
(cd "$work" && "$work/chost" "$work/c-root")
echo "installed SDK: $full, stripped $(du -sh "$work/stripped" | cut -f1); C++ host and C host answered"
