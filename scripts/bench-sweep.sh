#!/usr/bin/env bash
# Benchmark, not a test: a 21-step frequency sweep of a 400-segment wire through the program
# (progress window, step engines, result files) against the same 21 solves run as bare nec2c
# processes, as many at a time as the program runs engines, taken in turns in one run so that
# both figures see the same load. Builds an optimised tree of its own unless given one.
#   scripts/bench-sweep.sh [build folder] [repeats]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
reps=${2:-7}
if [[ ! -f $build/build.ninja ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVO_TESTS=ON >/dev/null
fi
cmake --build "$build" --parallel 4 --target bench_enginerun Velmora QXCalc QXCalcD QXWf17 QXWf27 \
  QXWf37 catenary trigint >/dev/null
echo "$(nproc) cores"
QT_QPA_PLATFORM=offscreen "$build/tests/bench_enginerun" --sweep "$reps"
