#!/usr/bin/env bash
# Bounded fuzz runs of the save-tree round trip and of the JSON import:
# configures a clang build with the fuzz targets in BUILD_DIR, seeds a corpus
# with the demo game's trees (and one with their exports), runs each target
# for SECONDS and prints how many inputs ran.
# Usage: tools/fuzz/run.sh BUILD_DIR SECONDS
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR SECONDS" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
seconds=$2
case $build in /*) ;; *) build="$root/$build" ;; esac

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DRELKIT_FUZZ=ON -DRELKIT_SANITIZE=ON -DRELKIT_TESTS=OFF -DRELKIT_BENCH=OFF >/dev/null
cmake --build "$build" --target dagfile_fuzz import_fuzz makedemo relkit

work="$build/fuzz-run"
rm -rf "$work"
mkdir -p "$work/corpus" "$work/demo"
"$build/tools/makedemo" "$work/demo" >/dev/null
for k in 0 1 2 3 4 5; do
  cp "$work/demo/save$k/SAVETREE.DAT" "$work/corpus/save$k.dat"
done
# Small seeds as well: a bare header, and one ending in an end marker.
head -c 19 "$work/corpus/save0.dat" >"$work/corpus/header.dat"
{ head -c 19 "$work/corpus/save0.dat"; printf '\005\000\000\000\001abcd\000\000\000\000\000\000\000\000xyz'; } \
  >"$work/corpus/marker.dat"

cd "$work"
# The exports of the demo's slots, and one with a changed value, for the import.
mkdir -p json
for k in 0 1 2 3 4 5; do
  "$build/relkit" export demo "$k" -o "json/export$k.json"
done
sed 's/"cost":{"raw":[0-9]*}/"cost":{"raw":7}/' json/export0.json >json/changed.json

# fuzz TARGET CORPUS: the target's bounded run; a failure ends the script.
fuzz() {
  local status=0
  ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/tools/fuzz/$1" -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=4096 \
    "$2" >"$1.log" 2>&1 || status=$?
  local runs corpus
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$1.log" | tail -n 1)
  corpus=$(ls "$2" | wc -l)
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$1.log" >&2
    echo "fuzz: $1 FAILED after ${runs:-?} inputs (log: $work/$1.log)" >&2
    exit "$status"
  fi
  echo "fuzz: $1: ${runs:-?} inputs ran in ${seconds} s, corpus now ${corpus} inputs, no failure"
}
fuzz dagfile_fuzz corpus
fuzz import_fuzz json
