#!/usr/bin/env bash
# Benchmark of the Wires window (not a test): opening a large description, scrolling it end to
# end and committing one edit. Builds an optimised tree of its own unless given one.
#   scripts/bench-editors.sh [build folder] [wires]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
wires=${2:-10000}
if [[ ! -f $build/build.ninja ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVO_TESTS=ON >/dev/null
fi
cmake --build "$build" --parallel 2 --target editorbench QXWf17 >/dev/null
"$build/tests/editorbench" "$wires"
