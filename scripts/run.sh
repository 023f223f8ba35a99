#!/usr/bin/env bash
# Installs what is missing, builds Tarvo and starts Velmora.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"
build="$top/build"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVO_TESTS=OFF
cmake --build "$build" --parallel
exec "$build/Velmora" "$@"
