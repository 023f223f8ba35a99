#!/usr/bin/env bash
# Benchmark, not a test: the program against nec2c run directly on the same deck, side by side in
# one run. One calculation of a straight wire of 100, 1000 and 3000 segments; a 21-step frequency
# sweep of a 400-segment wire against one nec2c run with a 21-step FR card; and the start of the
# program to its shown Control Center under Xvfb. Builds an optimised tree of its own unless given
# one, and prints the load average with the figures: the machine may be shared.
#   scripts/bench-engine.sh [build folder] [repeats] [X display for the start-up]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
reps=${2:-5}
display=${3:-:98}
if [[ ! -f $build/build.ninja ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVO_TESTS=ON >/dev/null
fi
cmake --build "$build" --parallel 4 --target bench_enginerun Velmora QXCalc QXCalcD QXWf17 QXWf27 \
  QXWf37 catenary trigint example_descs >/dev/null

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
QT_QPA_PLATFORM=offscreen "$build/tests/bench_enginerun" "$reps"

echo
echo "Start-up to the shown Control Center (Xvfb $display)"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [[ -e /tmp/.X11-unix/X${display#:} ]] && break
  sleep 0.1
done
DISPLAY=$display python3 "$root/scripts/startup-time.py" "$build/Velmora" "$reps"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
