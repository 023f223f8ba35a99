#!/usr/bin/env bash
# Keeps the logic folders in their layers: a logic file includes its own folder, or a folder of
# its own layer or a lower one, and never a window folder (ui/). Windows may include anything.
# The engines and the stand-alone libraries include only themselves and common/ (the engines
# also the exchange codec in calc/). Prints each offending include; exits 1 when there is one.
set -u
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$root"
declare -A rank=([common]=0 [platform]=0 [state]=1 [model]=2 [editors]=2 [files]=3 [nec]=3
                 [geometry]=3 [calc]=4 [results]=5 [plot]=5 [app]=6)
declare -A alone=([numlib]=1 [outside]=1 [engine]=1)
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  list() { git ls-files -co --exclude-standard -- '*.h' '*.cpp' '*.c'; }
else
  list() { find . -name '*.h' -o -name '*.cpp' -o -name '*.c' | sed 's|^\./||'; }
fi
bad=0
while IFS= read -r file; do
  [[ -f $file ]] || continue
  from=${file%%/*}
  [[ -n ${rank[$from]:-} || -n ${alone[$from]:-} ]] || continue
  [[ $file == */ui/* ]] && continue
  while IFS= read -r inc; do
    to=${inc%%/*}
    [[ $inc == */* && ( -n ${rank[$to]:-} || -n ${alone[$to]:-} ) ]] || continue
    why=
    if [[ -n ${alone[$from]:-} ]]; then
      [[ $to == "$from" || $to == common || ($from == engine && $to == calc) ]] || why="stand-alone"
    elif [[ $inc == */ui/* ]]; then
      why="window"
    elif [[ $to != "$from" && -n ${rank[$to]:-} ]] && ((rank[$to] > rank[$from])); then
      why="upward"
    fi
    if [[ -n $why ]]; then
      echo "$file: $inc ($why)"
      bad=$((bad + 1))
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(list)
echo "$bad includes out of layer order"
((bad == 0))
