#!/usr/bin/env bash
# The generated bindings over the real export headers: `tarsic -export` fills copies of the
# templates, javac compiles the Java binding with JNA and a Java host calls the SDK through it;
# mcs compiles the C# binding and, where mono is installed, a C# host does the same. The hosts
# talk to a simulated terminal in network namespaces of this test's own (tarsic-sim). Each host
# returns from its main after its last answer, and its process must end within 5 s of its last
# line: a virtual machine that waits for the SDK's threads at its end would hang there.
#
#   bindinghosts.sh SOURCE_DIR TARSIC TARSIC_SIM LIBRARY_DIR
# TARSIC_HOST_PRELOAD (sanitized builds) names the run-times the virtual machines preload; their
# own signals and memory are left to them.
set -euo pipefail
source_dir=$1 tarsic=$2 sim=$3 libdir=$4
host_env=()
if [ -n "${TARSIC_HOST_PRELOAD:-}" ]; then
  host_env=(env "LD_PRELOAD=$TARSIC_HOST_PRELOAD" "ASAN_OPTIONS=detect_leaks=0:handle_segv=0")
fi
here=$(cd "$(dirname "$0")" && pwd)

# Runs a host (LAST: its last line) and fails when its process lives on 5 s after that line.
run_host() {
  local last=$1 out
  shift
  out=$(mktemp "$work/host.XXXXXX")
  "$@" >"$out" 2>&1 &
  local pid=$! waited=0
  until grep -qF "$last" "$out"; do
    if ! kill -0 "$pid" 2>/dev/null; then
      cat "$out"
      wait "$pid" || true
      echo "FAILED: the host ended before its last line"
      exit 1
    fi
    sleep 0.1
    waited=$((waited + 1))
    [ "$waited" -lt 1800 ] || { cat "$out"; kill "$pid"; echo "FAILED: no last line in 180 s"; exit 1; }
  done
  waited=0
  while kill -0 "$pid" 2>/dev/null; do
    if [ "$waited" -ge 50 ]; then
      cat "$out"
      kill "$pid"
      echo "FAILED: the host still runs 5 s after its last line"
      exit 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  cat "$out"
  wait "$pid" || { echo "FAILED: the host's exit code"; exit 1; }
  echo "host ended $((waited * 100)) ms after its last line"
}
# A host's simulated terminals leave their links behind until their namespace is gone;
# tarsic-sim starts only where loopback is the one device.
wait_for_lone_loopback() {
  for _ in $(seq 100); do
    [ "$(ip -o link show | wc -l)" -le 1 ] && break
    sleep 0.1
  done
}
if [ -z "${TARSIC_BINDING_NETNS:-}" ]; then
  # Our own user and network namespace: the simulated terminal's addresses exist only there.
  exec env TARSIC_BINDING_NETNS=1 unshare --net --map-root-user "$0" "$@"
fi
work=$(mktemp -d /tmp/tarsic-bindings.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src/libs/tarsiccore" "$work/demo/java/src" "$work/demo/c#/tarsiccoresample"
cp "$source_dir"/src/libs/tarsiccore/exporttarsiccoreasync.h \
   "$source_dir"/src/libs/tarsiccore/exporttarsiccoreasyncunicode.h "$work/src/libs/tarsiccore/"
cp "$source_dir/demo/java/src/tarsiccore.java" "$work/demo/java/src/"
cp "$source_dir/demo/c#/tarsiccoresample/tarsiccore.cs" "$work/demo/c#/tarsiccoresample/"

# As on a machine without a display: the export mode needs none.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$tarsic" -export "$work"
java_src="$work/demo/java/src/tarsiccore.java"
cs_src="$work/demo/c#/tarsiccoresample/tarsiccore.cs"
for f in "$java_src" "$cs_src"; do
  if grep -q "//insert here" "$f"; then echo "FAILED: marker left in $f"; exit 1; fi
done
grep -q "void zlGetVolumeAsync(String data, CallBack callBack);" "$java_src"
grep -q "void zlPing(CallBack callBack);" "$java_src"
grep -q "public static extern void ZlGetVolumeAsyncW(byte\[\] data, exportTarsicCallback resultCallback);" "$cs_src"
grep -q "public static extern void ZlDownloadTerminalPlayLogAsyncW(byte\[\] data, exportNarrowCallback resultCallback);" "$cs_src"
echo "java entries: $(grep -c 'CallBack callBack);' "$java_src"), c# entries: $(grep -c 'public static extern' "$cs_src")"

# The first simulated terminal's serial number.
sn=$("$sim" --serial-numbers | sed -n 1p)
jna=/usr/share/java/jna.jar
mkdir -p "$work/classes"
javac -encoding UTF-8 -Xlint:-options -cp "$jna" -d "$work/classes" "$java_src" "$here/JavaHost.java" \
  "$here/JavaExitHost.java"
run_host "java host: all answers as expected" \
  "$sim" --terminals 1 "${host_env[@]}" java -cp "$jna:$work/classes" -Djna.library.path="$libdir" \
  JavaHost "$work/java-root" "$sn"
wait_for_lone_loopback
run_host "java exit host: System.exit inside a search answer" \
  "$sim" --terminals 1 "${host_env[@]}" java -cp "$jna:$work/classes" -Djna.library.path="$libdir" \
  JavaExitHost "$work/java-exit-root"

mcs -nologo -out:"$work/CsHost.exe" "$cs_src" "$here/CsHost.cs"
# mono maps the library's Windows name to the shared object.
printf '<configuration>\n  <dllmap dll="tarsiccore.dll" target="libtarsiccore.so.1"/>\n</configuration>\n' \
  >"$work/CsHost.exe.config"
if command -v mono >/dev/null; then
  wait_for_lone_loopback
  # The terminal's FTP role, for the play-log download: the test FTP server on loopback, with
  # the terminal's log folders and the password the SDK derives from the serial number.
  ftp_root="$work/ftp"
  play_logs="$ftp_root/sdcard/quil/tarsic_terminal/play_log"
  mkdir -p "$play_logs" "$ftp_root/sdcard/quil/tarsic_terminal/running_log" \
    "$ftp_root/sdcard/quil/tarsic_terminal/logs/4Gchecklog" \
    "$ftp_root/sdcard/quil/tarsic_terminal/logs/updatelog"
  printf '节目 1 播放\n' >"$play_logs/play_1.log"
  suffix=csharpsfx
  # The FTP password takes the last eight characters of the serial number, padded with 0.
  if [ "${#sn}" -ge 8 ]; then sn_tail=${sn: -8}; else sn_tail=$(printf "%8s" "$sn" | tr " " 0); fi
  ip link set lo up
  /usr/bin/python3 "$source_dir/tests/support/ftpserver.py" --root="$ftp_root" --user=admin \
    --password="$sn_tail$suffix" --port-file="$work/ftp.port" >"$work/ftp.log" 2>&1 &
  ftp_pid=$!
  trap 'kill "$ftp_pid" 2>/dev/null; rm -rf "$work"' EXIT
  for _ in $(seq 150); do
    [ -s "$work/ftp.port" ] && break
    kill -0 "$ftp_pid" 2>/dev/null || { cat "$work/ftp.log"; echo "FAILED: ftp server"; exit 1; }
    sleep 0.1
  done
  [ -s "$work/ftp.port" ] || { echo "FAILED: ftp server did not listen"; exit 1; }
  mkdir -p "$work/downloads"
  LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" TARSIC_FTP_PASSWORD_SUFFIX=$suffix \
    run_host "c# host: all answers as expected" \
    "$sim" --terminals 1 "${host_env[@]}" mono "$work/CsHost.exe" "$work/cs-root" "$sn" \
    "$(cat "$work/ftp.port")" "$work/downloads"
  # What the SDK logged of the host's last operation reached the log file before the process
  # ended (records below warning wait in the SDK's buffer until the next flush or the exit).
  grep -q 'play_log' "$work/cs-root/log/tarsiccore.log" \
    || { tail -3 "$work/cs-root/log/tarsiccore.log"; echo "FAILED: the C# host's last log records were lost at its end"; exit 1; }
else
  echo "mono is not installed: the C# binding was compiled, not run"
fi
