#!/usr/bin/env bash
# Installs the build twice into temporary prefixes, as it is and with --strip, and builds and runs
# host programs against them: a C++ host through find_package(tarsic) against the first, a C host
# through pkg-config against the stripped one. Both call zlInit and zlPing. The installed
# libraries carry their so-versions and a RUNPATH of $ORIGIN (they find each other wherever the
# prefix is), the stripped ones no debug sections and no absolute path of the build machine, and
# the demo stands beside them with the terminal simulator (or, for a build without the demo, is
# absent). The C++ host is built through tarsic.pc too. Only the SDK's own interface leaves the libraries (no SQLiteCpp or Asio symbol, no
# test hook, no test hook's header), every installed header compiles without a warning under
# -Wshadow, and a C host builds from tarsic-c.pc where no C++ dependency's package file can be
# seen. Neither host is run with LD_LIBRARY_PATH: each finds the libraries through the RUNPATH
# of its own executable.
#
#   installhost.sh BUILD_DIR HOST_SOURCE_DIR with-demo|without-demo
set -euo pipefail
build=$1 host=$2 demo=${3:-with-demo}
source_root=$(cd "$host/../../.." && pwd)
build_root=$(cd "$build" && pwd)
work=$(mktemp -d /tmp/tarsic-install.XXXXXX)
trap 'rm -rf "$work"' EXIT
unset LD_LIBRARY_PATH
# The hosts are built with the build's own compilers: a sanitized build's link options name the
# run-time of the compiler that made it.
cache() { sed -n "s|^$1:[A-Z]*=||p" "$build/CMakeCache.txt"; }
cc=$(cache CMAKE_C_COMPILER) cxx=$(cache CMAKE_CXX_COMPILER)
sanitizers=$(cache TARSIC_SANITIZE)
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
  # The C exports and the SDK's classes leave the libraries; nothing of the libraries linked in
  # statically or header-only (SQLiteCpp, Asio), and no test hook.
  local leaked symbols
  symbols=$(nm -D --defined-only "$libdir/libtarsiccore.so.1.0.0")
  grep -qw zlInit <<<"$symbols" || fail "zlInit is not exported"
  symbols=$(nm -D -C --defined-only "$libdir/libtarsiccommon.so.1.0.0")
  grep -q 'TcpClient::' <<<"$symbols" || fail "the SDK's classes are not exported"
  for lib in zlcommon tarsiccommon tarsiccore; do
    symbols=$(nm -D -C --defined-only "$libdir/lib$lib.so.1.0.0")
    leaked=$(grep -E 'SQLite::|asio::' <<<"$symbols" || true)
    [ -z "$leaked" ] || { echo "$leaked" | head -20; fail "lib$lib exports $(echo "$leaked" | wc -l) foreign symbols"; }
    # A test hook is neither defined nor looked for outside the library: not even a weak reference
    # that a host's symbol of that name would take.
    symbols=$(nm -D -C "$libdir/lib$lib.so.1.0.0")
    leaked=$(grep -E 'testhook|faultpoint::|setTimeoutOverride|setEntryHook' <<<"$symbols" || true)
    [ -z "$leaked" ] || { echo "$leaked" | head -20; fail "lib$lib names $(echo "$leaked" | wc -l) test hooks"; }
  done
  if find "$prefix/include" -name faultpoint.h -o -name testhooks.h | grep .; then fail "test hook headers installed"; fi
  if grep -rlE 'testhook|setTimeoutOverride|setEntryHook' "$prefix/include"; then fail "installed headers name a test hook"; fi
  # libtarsiccore's own SDK dependencies resolve beside it, through its RUNPATH alone.
  if ldd "$libdir/libtarsiccore.so.1" | grep 'not found'; then fail "libtarsiccore's dependencies"; fi
  if [ "$demo" = with-demo ]; then
    [ -x "$prefix/bin/tarsic" ] || fail "the demo is not installed"
    [ -x "$prefix/bin/tarsic-sim" ] || fail "the terminal simulator is not installed"
    # Its usage, outside a namespace of its own too; it starts nothing.
    local usage rc option bad
    for option in --help -h; do
      rc=0
      usage=$("$prefix/bin/tarsic-sim" $option 2>&1) || rc=$?
      [ "$rc" = 0 ] && [[ "$usage" == "usage: tarsic-sim "* ]] && [[ "$usage" != *"simulated terminal "* ]] \
        || { echo "$usage"; fail "tarsic-sim $option (rc $rc)"; }
    done
    for bad in "--terminals 2 --help" "--bogus" "--terminals 3x true" "--terminals 51 true" "--terminals"; do
      rc=0
      usage=$("$prefix/bin/tarsic-sim" $bad 2>&1) || rc=$?
      [ "$rc" = 2 ] && [[ "$usage" == "usage: tarsic-sim "* ]] || { echo "$usage"; fail "tarsic-sim $bad (rc $rc)"; }
    done
  else
    [ ! -e "$prefix/bin/tarsic" ] || fail "a demo is installed from a build without it"
  fi
  [ -f "$prefix/include/tarsic/tarsiccore/exporttarsiccoreasync.h" ] || fail "headers"
  if find "$prefix/include" -path '*/tests/*' | grep -q .; then fail "test headers installed"; fi
}

# No search path of the libraries or programs, built or installed, has an empty entry: the
# loader reads one as the current folder.
empty_runpath_entries() {
  local file
  for file in "$@"; do
    [ -e "$file" ] || continue
    if readelf -d "$file" | grep -E 'R(UN)?PATH' | grep -E '\[:|::|:\]|\[\]'; then
      echo "$file"
    fi
  done
}
found=$(empty_runpath_entries "$build"/lib/lib*.so.1.0.0 "$build/bin/tarsic" "$build/bin/tarsic-sim")
[ -z "$found" ] || { echo "$found"; fail "a search path in the build tree has an empty entry"; }

install_into "$work/prefix"
found=$(empty_runpath_entries "$libdir"/lib*.so.1.0.0 "$work/prefix/bin/tarsic" "$work/prefix/bin/tarsic-sim")
[ -z "$found" ] || { echo "$found"; fail "an installed search path has an empty entry"; }
# One file that includes every installed header, for the host project's warning check.
for dir in "$work/prefix/include/tarsic"/*/; do
  (cd "$dir" && find . -name '*.h' | sed 's|^\./||')
done | sort | sed 's|.*|#include "&"|' >"$work/allheaders.cpp"
cmake -S "$host" -B "$work/host-build" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DALL_HEADERS_SOURCE="$work/allheaders.cpp" \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" >"$work/host-configure.log" \
  || { cat "$work/host-configure.log"; exit 1; }
cmake --build "$work/host-build" >"$work/host-build.log" || { cat "$work/host-build.log"; exit 1; }
(cd "$work" && "$work/host-build/host" "$work/cxx-root")
full=$(du -sh "$work/prefix" | cut -f1)
rm -rf "$work/prefix" "$work/host-build"

for dir in "$source_root" "$build_root"; do
  for entry in "$dir"/* "$dir"/.[!.]*; do
    [ -e "$entry" ] && echo "$entry"
  done
done >"$work/machine-paths"
install_into "$work/stripped" --strip
binaries=("$libdir"/lib*.so.1.0.0)
[ "$demo" = with-demo ] && binaries+=("$work/stripped/bin/tarsic")
for file in "${binaries[@]}"; do
  if readelf -S --wide "$file" | grep -E '\.(z?debug_[a-z_]+|gnu_debuglink)\b'; then
    fail "$file keeps debug sections after --strip"
  fi
  # A log line names its source file relative to the source tree. A path of the build machine
  # is one of the source or build folder's own entries: the folder's name alone may be a part
  # of the SDK's texts (a source tree at /app and the cloud's "/app/…" requests). A sanitized
  # build is never shipped and cannot pass: the sanitizers' own records name each source file
  # and each lambda's type ('(lambda at /path/file.cpp:10:26)') as the compiler was handed
  # them, which no prefix map reaches.
  [ -n "$sanitizers" ] && continue
  folders=$(strings -a "$file" | grep -F -f "$work/machine-paths" || true)
  [ -z "$folders" ] || { head -5 <<<"$folders"; fail "$file holds the build machine's folders"; }
done
grep -q '^src/libs/tarsiccore/' <<<"$(strings -a "$libdir/libtarsiccore.so.1.0.0")" \
  || fail "no source file name for the log lines in libtarsiccore"

# The C host is built as the README tells a host to: the pkg-config flags and an rpath to the
# SDK's library folder.
export PKG_CONFIG_PATH=$libdir/pkgconfig
flags=$(pkg-config --cflags --libs tarsic)
"$cc" -std=c11 -o "$work/chost" "$host/chost.c" $flags -Wl,-rpath,"$(pkg-config --variable=libdir tarsic)"
(cd "$work" && "$work/chost" "$work/c-root")
# A C++ host through tarsic.pc: the installed headers' inline code refers to Qt, spdlog and fmt
# itself, so their libraries are on the host's own link line.
"$cxx" -std=c++17 -o "$work/cxxhost-pc" "$host/host.cpp" $(pkg-config --cflags --libs tarsic) \
  -Wl,-rpath,"$(pkg-config --variable=libdir tarsic)" || fail "a C++ host through tarsic.pc"
(cd "$work" && "$work/cxxhost-pc" "$work/cxx-pc-root")
# A C host where only the SDK's package files can be seen (as on a machine without Qt's
# development files): tarsic-c.pc needs none of the C++ dependencies.
flags=$(PKG_CONFIG_LIBDIR=$libdir/pkgconfig PKG_CONFIG_PATH= pkg-config --cflags --libs tarsic-c) \
  || fail "pkg-config tarsic-c without the C++ dependencies' package files"
# Looked for without the prefix, whose random name may hold any letters ("tarsic-install.QtNaxJ").
case "${flags//"$work"/}" in *Qt*|*tarsiccommon*) fail "tarsic-c.pc hands a C host $flags" ;; esac
"$cc" -std=c99 -Wall -Wextra -pedantic -Werror -o "$work/chost-c" "$host/chost.c" $flags \
  -Wl,-rpath,"$(PKG_CONFIG_LIBDIR=$libdir/pkgconfig pkg-config --variable=libdir tarsic-c)"
(cd "$work" && "$work/chost-c" "$work/c-root-c")
echo "installed SDK: $full, stripped $(du -sh "$work/stripped" | cut -f1); C++ host and C hosts answered"
