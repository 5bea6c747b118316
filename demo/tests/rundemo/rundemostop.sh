#!/usr/bin/env bash
# scripts/run-demo as a user starts it without a display (Xvfb, the simulated terminals in
# namespaces of its own), from the existing build: one SIGTERM to the script ends every process
# it started. They are found by a marker in their environment, which each of them inherits.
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
left=""
for _ in $(seq 300); do
  left=$(marked)
  [ -z "$left" ] && break
  sleep 0.05
done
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
