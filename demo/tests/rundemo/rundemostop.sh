#!/usr/bin/env bash
# scripts/run-demo as a user starts it without a display (Xvfb, the simulated terminals in
# namespaces of its own), from the existing build: one SIGTERM to the script ends every process
# it started, also a SIGTERM that comes at once after the start or during the build, and a demo
# that outlives its SIGTERM is killed (--lan too). The processes are found by a marker in their environment, which
# each of them inherits.
#
#   rundemostop.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1 build=$2
marker="rundemo-$$-$RANDOM"
work=$(mktemp -d /tmp/tarsic-rundemo.XXXXXX)

# Live processes that carry the marker, as "pid name" lines (a zombie has no environment).
marked() {
  local environ pid
  for environ in $(grep -lzx "TARSIC_RUNDEMO_MARKER=$marker" /proc/[0-9]*/environ 2>/dev/null); do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    echo "$pid $(cat "/proc/$pid/comm" 2>/dev/null || echo gone)"
  done
}
# Waits up to N checks 50 ms apart for the marked processes to end; then
# "left" holds the ones still alive (empty when all ended).
wait_gone() {
  left=""
  for _ in $(seq "$1"); do
    left=$(marked)
    [ -z "$left" ] && return 0
    sleep 0.05
  done
}
cleanup() {
  local pid name
  while read -r pid name; do kill -KILL "$pid" 2>/dev/null || true; done < <(marked)
  rm -rf "$work"
}
trap cleanup EXIT

env -u DISPLAY -u WAYLAND_DISPLAY TARSIC_RUNDEMO_MARKER="$marker" BUILD_DIR="$build" \
  TARSIC_DEMO_ROOT="$work/sdk" TARSIC_DEMO_SETTINGS="$work/none.json" \
  "$source_dir/scripts/run-demo" --no-build >"$work/output" 2>&1 &
script=$!

# Up: the window, its X server, the terminals' runner and the helper that holds their namespace.
up=no
for _ in $(seq 600); do
  names=$(marked | awk '{print $2}' | sort -u | tr '\n' ' ')
  if [[ " $names" == *" tarsic "* && " $names" == *" Xvfb "* && " $names" == *" tarsic-sim "* \
        && " $names" == *" sleep "* ]]; then
    up=yes
    break
  fi
  if ! kill -0 "$script" 2>/dev/null; then break; fi
  sleep 0.1
done
if [ "$up" != yes ]; then
  echo "FAILED: the demo did not come up; processes: $(marked | tr '\n' ';')"
  cat "$work/output"
  exit 1
fi
echo "running: $(marked | tr '\n' ';')"

kill -TERM "$script"
start=$(date +%s%N)
wait_gone 300
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
if [ -n "$left" ]; then
  echo "FAILED: alive ${elapsed_ms} ms after SIGTERM: $(echo "$left" | tr '\n' ';')"
  cat "$work/output"
  exit 1
fi
status=0
wait "$script" || status=$?
echo "everything ended ${elapsed_ms} ms after SIGTERM; the script exited with $status"
grep -q "simulated terminal BZSA07194A0049999716" "$work/output" || {
  echo "FAILED: the first terminal does not carry the samples' serial number"
  cat "$work/output"
  exit 1
}

# A SIGTERM at once after the start, at a few moments of the script's way to the demo: nothing
# it started outlives it.
for delay in 0 0.005 0.01 0.02 0.03 0.05 0.08 0.12 0.2 0.4; do
  marker="rundemo-$$-$RANDOM-early"
  env -u DISPLAY -u WAYLAND_DISPLAY TARSIC_RUNDEMO_MARKER="$marker" BUILD_DIR="$build" \
    TARSIC_DEMO_ROOT="$work/sdk" TARSIC_DEMO_SETTINGS="$work/none.json" \
    "$source_dir/scripts/run-demo" --no-build >"$work/output" 2>&1 &
  script=$!
  sleep "$delay"
  kill -TERM "$script" 2>/dev/null || true
  wait_gone 300
  if [ -n "$left" ]; then
    echo "FAILED: a SIGTERM ${delay} s after the start left: $(echo "$left" | tr '\n' ';')"
    cat "$work/output"
    exit 1
  fi
  wait "$script" || true
done
echo "a SIGTERM at once after the start ends everything"

# A SIGTERM during a slow build (a cmake on the path that stands for a compile of minutes, with
# a process below it) ends the build within 5 s, and the demo is not started.
slow="$work/slowcmake"
mkdir -p "$slow"
cat >"$slow/cmake" <<'BUILD'
#!/usr/bin/env bash
touch "$TARSIC_RUNDEMO_BUILD_STARTED"
sleep 600
BUILD
chmod +x "$slow/cmake"
marker="rundemo-$$-$RANDOM-build"
env -u DISPLAY -u WAYLAND_DISPLAY TARSIC_RUNDEMO_MARKER="$marker" BUILD_DIR="$work/slowbuild" \
  TARSIC_RUNDEMO_BUILD_STARTED="$work/build-started" PATH="$slow:$PATH" \
  "$source_dir/scripts/run-demo" >"$work/output" 2>&1 &
script=$!
for _ in $(seq 1200); do
  [ -e "$work/build-started" ] && break
  kill -0 "$script" 2>/dev/null || break
  sleep 0.05
done
[ -e "$work/build-started" ] || { echo "FAILED: the slow build did not start"; cat "$work/output"; exit 1; }
echo "building: $(marked | tr '\n' ';')"
kill -TERM "$script"
start=$(date +%s%N)
left=$(marked)
while [ -n "$left" ] && [ $(($(date +%s%N) - start)) -lt 5000000000 ]; do
  sleep 0.05
  left=$(marked)
done
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
if [ -n "$left" ]; then
  echo "FAILED: the build was alive ${elapsed_ms} ms after SIGTERM: $(echo "$left" | tr '\n' ';')"
  cat "$work/output"
  exit 1
fi
status=0
wait "$script" || status=$?
[ "$status" -eq 143 ] || { echo "FAILED: the script exited with $status"; cat "$work/output"; exit 1; }
echo "a SIGTERM during the build ends it (${elapsed_ms} ms) and the script"

# A demo that takes no notice of its SIGTERM, on the real-network path with a display of its own
# (so no Xvfb): killed a few seconds later, and the script ends.
fake="$work/fakebuild"
mkdir -p "$fake/bin"
cat >"$fake/bin/tarsic" <<'DEMO'
#!/usr/bin/env bash
trap '' TERM HUP INT
while :; do sleep 0.1; done
DEMO
chmod +x "$fake/bin/tarsic"
marker="rundemo-$$-$RANDOM-stubborn"
DISPLAY=:tarsic-none TARSIC_RUNDEMO_MARKER="$marker" BUILD_DIR="$fake" \
  "$source_dir/scripts/run-demo" --no-build --lan >"$work/output" 2>&1 &
script=$!
up=no
for _ in $(seq 1200); do # 60 s, as for the first start: a loaded machine starts slowly
  if marked | awk '{print $1}' | while read -r pid; do tr '\0' ' ' <"/proc/$pid/cmdline"; echo; done \
    2>/dev/null | grep -q "$fake/bin/tarsic"; then
    up=yes
    break
  fi
  sleep 0.05
done
[ "$up" = yes ] || { echo "FAILED: the stubborn demo did not start"; cat "$work/output"; exit 1; }
kill -TERM "$script"
wait_gone 400 # 20 s: the script's few seconds of grace and a margin
if [ -n "$left" ]; then
  echo "FAILED: a demo that ignores SIGTERM was not killed: $(echo "$left" | tr '\n' ';')"
  cat "$work/output"
  exit 1
fi
wait "$script" || true
grep -q "outlived its TERM" "$work/output" || {
  echo "FAILED: the script did not say why it killed the demo"
  cat "$work/output"
  exit 1
}
echo "a demo that ignores SIGTERM is killed"
