#!/usr/bin/env bash
# bench/instructions/run.sh [BASE]: the instructions a character typed into
# the Name field and a Page Up take at 2,000 records, in the headless editor
# of this tree beside the same steps in the build of commit BASE (by default
# 59c3522, the editor before the unsaved-edits mark), both RelWithDebInfo.
# Each figure is callgrind's count between two checkpoints with 20 steps
# less the count with none, over 20. Needs valgrind (apt-get install -y
# valgrind); builds in a scratch folder and removes it.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
base=${1:-59c3522}
steps=20
command -v valgrind >/dev/null || { echo "run.sh needs valgrind: apt-get install -y valgrind" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/relkit-instructions-XXXXXX")
trap 'rm -rf "$work"' EXIT

# One tree's libraries in RelWithDebInfo, and the driver built against them
# with the same flags for both trees.
build() {  # build SOURCE_TREE NAME
  cmake -S "$1" -B "$work/$2" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DRELKIT_TESTS=OFF -DRELKIT_BENCH=ON >"$work/$2.log" 2>&1
  cmake --build "$work/$2" --target bench_editor_support >>"$work/$2.log" 2>&1 ||
    { cat "$work/$2.log" >&2; exit 1; }
  mapfile -t libs < <(find "$work/$2" -name '*.a')
  c++ -std=c++17 -O2 -g -DNDEBUG -I"$1" "$root/bench/instructions/key_instructions.cpp" \
    -o "$work/$2.driver" -Wl,--start-group "${libs[@]}" -Wl,--end-group \
    $(pkg-config --libs benchmark ncursesw) -lpthread
}

build "$root" now
mkdir "$work/base-src"
git -C "$root" archive "$base" | tar -x -C "$work/base-src"
build "$work/base-src" base
"$work/now.driver" game "$work/game"

count() {  # count DRIVER STEPS KIND: the instructions collected
  (cd "$work/game" && valgrind --tool=callgrind --collect-atstart=no \
    --callgrind-out-file="$work/callgrind.out" "$1" "$2" "$3" 2>&1) |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
per_step() {  # per_step DRIVER KIND
  local none many
  none=$(count "$1" 0 "$2")
  many=$(count "$1" "$steps" "$2")
  echo $(((many - none) / steps))
}

for kind in type pgup; do
  case $kind in
    type) what="a character typed into the Name field" ;;
    pgup) what="Page Up at 2,000 records" ;;
  esac
  now=$(per_step "$work/now.driver" "$kind")
  was=$(per_step "$work/base.driver" "$kind")
  printf '%s: %d instructions   beside %d in the build of %s   ratio %s\n' "$what" "$now" "$was" \
    "$base" "$(awk -v a="$now" -v b="$was" 'BEGIN { printf "%.2f", a / b }')"
done
