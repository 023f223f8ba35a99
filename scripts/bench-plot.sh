#!/usr/bin/env bash
# Benchmark of the pattern plots (not a test): full redraws of a 3D pattern at 1-degree steps
# (65,341 points) and of a 2D plot with eight recalled traces. Builds an optimised tree of its own
# unless given one.
#   scripts/bench-plot.sh [build folder] [redraws]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
reps=${2:-20}
if [[ ! -f $build/build.ninja ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVO_TESTS=ON >/dev/null
fi
cmake --build "$build" --parallel 2 --target plot_bench >/dev/null
QT_QPA_PLATFORM=offscreen "$build/bench/plot_bench" "$reps"
