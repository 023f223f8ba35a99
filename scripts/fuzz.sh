#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs every target for N seconds, at most J at a time, under nice.
#   bash scripts/fuzz.sh [seconds per target, default 600] [targets at a time, default 4] [target ...]
# Corpora grow in build-fuzzclang/corpus/<target>/; crashing inputs land in
# build-fuzzclang/findings/<target>/ and the run ends with status 1 when there is any.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
jobs=${2:-4}
shift $(( $# > 2 ? 2 : $# )) || true
build="$top/build-fuzzclang"

if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  apt-get install -y clang libclang-rt-14-dev
fi
cmake -S "$top/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" --parallel "${TARVO_BUILD_JOBS:-2}"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$top"/fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

# Seeds: files the program writes, the listings and damaged files kept under tests/data.
"$build/makeseeds" "$build/corpus"
mkdir -p "$build/corpus/fuzz_necoutput" "$build/corpus/fuzz_necimport"
cp -n "$top"/tests/data/nec/*.out "$build/corpus/fuzz_necoutput/" 2>/dev/null || true
cp -n "$top"/tests/data/nec/decks/*.nec "$build/corpus/fuzz_necimport/" 2>/dev/null || true
for t in "${targets[@]}"; do
  kind=${t#fuzz_}
  mkdir -p "$build/corpus/$t"
  if [ -d "$top/tests/data/damaged/$kind" ]; then
    cp -n "$top/tests/data/damaged/$kind"/* "$build/corpus/$t/" 2>/dev/null || true
  fi
done

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$top/scripts/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
run_one() {
  local t=$1
  mkdir -p "$build/findings/$t" "$build/logs"
  (cd "$build/findings/$t" &&
     nice -n 19 "$build/$t" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 -malloc_limit_mb=256 \
       -max_len=65536 -print_final_stats=1 -artifact_prefix="$build/findings/$t/" \
       "$build/corpus/$t" >"$build/logs/$t.log" 2>&1) || true
  echo "$t: $(grep -E '^(stat::number_of_executed_units|#[0-9]+ +DONE)' "$build/logs/$t.log" | tail -n 2 | tr '\n' ' ')"
}
running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

found=$(find "$build/findings" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
echo "findings: $found (in $build/findings)"
[ "$found" -eq 0 ]
