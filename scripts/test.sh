#!/usr/bin/env bash
# Installs what is missing, builds Tarvo with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test through ctest.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"
build="$top/build-asan"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARVO_SANITIZE=ON -DTARVO_TESTS=ON
cmake --build "$build" --parallel
# The sanitizers' settings come with each test (tests/CMakeLists.txt), as for ctest run by hand.
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" "$@"
